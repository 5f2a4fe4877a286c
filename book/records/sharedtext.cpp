#include "book/records/sharedtext.h"

#include <cstring>
#include <mutex>
#include <new>
#include <random>
#include <type_traits>

namespace varnet {

namespace {

// A table that grows is never more than half full.
constexpr std::size_t FirstSlots = 1024;

std::uint64_t processSeed()
{
    std::random_device device;
    return (std::uint64_t(device()) << 32) ^ device();
}

const std::uint64_t Seed = processSeed();

// The node a slot of a table holds: the pool's slots are nodes, an
// interner's carry a count beside theirs.
template <typename Slot>
SharedText::Node* nodeIn(const Slot& slot)
{
    if constexpr (std::is_pointer_v<Slot>)
        return slot;
    else
        return slot.node;
}

// Doubles an open-addressed table of nodes, each put at or after the slot its
// hash names.
template <typename Slot>
void growSlots(Slot*& slots, std::size_t& mask)
{
    const std::size_t size = (mask + 1) * 2;
    auto* grown = new Slot[size]();
    for (std::size_t i = 0; i <= mask; ++i) {
        if (const SharedText::Node* node = nodeIn(slots[i])) {
            std::size_t j = node->hash & (size - 1);
            while (nodeIn(grown[j]))
                j = (j + 1) & (size - 1);
            grown[j] = slots[i];
        }
    }
    delete[] slots;
    slots = grown;
    mask = size - 1;
}

} // namespace

// Every SharedText's node, found by its bytes: an open-addressed table with
// linear probing, whose slots are moved back over a removed one so that no
// search ever passes a hole.
class TextPool {
public:
    using Node = SharedText::Node;

    static TextPool& instance()
    {
        // Never destroyed: texts held by objects that outlive main() still
        // find it when they go.
        static TextPool* const pool = new TextPool;
        return *pool;
    }

    // The node holding `text`, with one more reference.
    Node* intern(std::string_view text, std::uint64_t hash)
    {
        const std::lock_guard lock(m_mutex);
        for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            Node*& slot = m_slots[i];
            if (!slot)
                return insert(slot, text, hash);
            if (slot->hash == hash && slot->text == text) {
                // A node whose last reference has gone is not taken back: its
                // own drop() deletes it once this lock is free, and this slot
                // takes a new node.
                std::uint32_t refs = slot->refs.load(std::memory_order_relaxed);
                while (refs != 0) {
                    if (slot->refs.compare_exchange_weak(refs, refs + 1, std::memory_order_relaxed))
                        return slot;
                }
                slot = newNode(text, hash);
                return slot;
            }
        }
    }

    // Takes away a node whose last reference has gone.
    void drop(Node* node) noexcept
    {
        {
            const std::lock_guard lock(m_mutex);
            for (std::size_t i = node->hash & m_mask; m_slots[i]; i = (i + 1) & m_mask) {
                if (m_slots[i] == node) {
                    removeAt(i);
                    break;
                }
            }
        }
        delete node;
    }

    std::size_t count()
    {
        const std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    TextPool()
        : m_slots(new Node*[FirstSlots]())
        , m_mask(FirstSlots - 1)
    {}

    static Node* newNode(std::string_view text, std::uint64_t hash)
    {
        return new Node{{1}, hash, std::string(text)};
    }

    Node* insert(Node*& slot, std::string_view text, std::uint64_t hash)
    {
        Node* node = newNode(text, hash);
        slot = node;
        if (++m_count * 2 > m_mask + 1)
            grow();
        return node;
    }

    void grow() { growSlots(m_slots, m_mask); }

    void removeAt(std::size_t hole)
    {
        --m_count;
        for (std::size_t i = (hole + 1) & m_mask; m_slots[i]; i = (i + 1) & m_mask) {
            // A node moves back into the hole when the hole lies on its way
            // from its home slot to where it is.
            const std::size_t home = m_slots[i]->hash & m_mask;
            const bool passesHole =
                hole <= i ? (home <= hole || home > i) : (home <= hole && home > i);
            if (passesHole) {
                m_slots[hole] = m_slots[i];
                hole = i;
            }
        }
        m_slots[hole] = nullptr;
    }

    std::mutex m_mutex;
    Node** m_slots;
    std::size_t m_mask;
    std::size_t m_count = 0;
};

SharedText::SharedText(std::string_view text)
{
    if (!text.empty())
        m_node = TextPool::instance().intern(text, Interner::hashOf(text, Interner::seed()));
}

void SharedText::drop(Node* node) noexcept { TextPool::instance().drop(node); }

const std::string& SharedText::emptyString() noexcept
{
    static const std::string empty;
    return empty;
}

std::size_t SharedText::heldTexts() { return TextPool::instance().count(); }

std::uint64_t SharedText::Interner::seed() noexcept { return Seed; }

thread_local SharedText::ReleaseBatch* SharedText::ReleaseBatch::t_current = nullptr;

SharedText::ReleaseBatch::ReleaseBatch() noexcept
    : m_outer(t_current)
{
    t_current = this;
}

SharedText::ReleaseBatch::~ReleaseBatch()
{
    t_current = m_outer;
    for (const Slot& slot : m_slots) {
        if (slot.node)
            giveBack(slot.node, slot.count);
    }
}

void SharedText::ReleaseBatch::giveBack(Node* node, std::uint32_t count) noexcept
{
    if (node->refs.fetch_sub(count, std::memory_order_acq_rel) == count)
        drop(node);
}

SharedText::Interner::Interner()
    : m_slots(new Slot[FirstSlots]())
    , m_mask(FirstSlots - 1)
{}

SharedText::Interner::~Interner()
{
    for (std::size_t i = 0; i <= m_mask; ++i) {
        if (Node* node = m_slots[i].node) {
            // The table's own reference keeps the node while the references
            // taken ahead go back.
            node->refs.fetch_sub(m_slots[i].spare, std::memory_order_relaxed);
            SharedText dropped(node);
        }
    }
    delete[] m_slots;
}

SharedText SharedText::Interner::add(std::string_view text, std::uint64_t hash, std::size_t slot)
{
    if ((m_count + 1) * 2 > m_mask + 1) {
        growSlots(m_slots, m_mask);
        for (slot = hash & m_mask; m_slots[slot].node; slot = (slot + 1) & m_mask) {
        }
    }
    m_slots[slot] = {TextPool::instance().intern(text, hash), 0}; // the table's reference
    ++m_count;
    return handOut(m_slots[slot]);
}

} // namespace varnet
