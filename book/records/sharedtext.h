#pragma once

// The texts of a book's records, each held once.
//
// A household's book repeats a few texts thousands of times: the same places,
// items and payment methods, the same month keys and entry dates. A
// SharedText is one pointer to the single copy of its bytes that every record
// holding those bytes shares (an interned text), so a record's text costs
// eight bytes however long it is, two equal texts compare by address, and
// copying a record copies no bytes. The bytes of a SharedText never change;
// assigning another text points it elsewhere.
//
// Copies may live and die on any thread. Reading is as for a const
// std::string: size(), data(), view(), str(), and conversion to
// std::string_view and to const std::string&.

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace varnet {

class SharedText {
public:
    SharedText() noexcept = default;
    // The shared copy of `text` (made when no text holds these bytes yet).
    SharedText(std::string_view text);
    SharedText(const std::string& text)
        : SharedText(std::string_view(text))
    {}
    SharedText(const char* text)
        : SharedText(std::string_view(text))
    {}
    SharedText(const char* data, std::size_t size)
        : SharedText(std::string_view(data, size))
    {}

    SharedText(const SharedText& other) noexcept
        : m_node(other.m_node)
    {
        retain();
    }
    SharedText(SharedText&& other) noexcept
        : m_node(other.m_node)
    {
        other.m_node = nullptr;
    }
    SharedText& operator=(const SharedText& other) noexcept
    {
        other.retain();
        release();
        m_node = other.m_node;
        return *this;
    }
    SharedText& operator=(SharedText&& other) noexcept
    {
        if (this != &other) {
            release();
            m_node = other.m_node;
            other.m_node = nullptr;
        }
        return *this;
    }
    ~SharedText() { release(); }

    const std::string& str() const noexcept { return m_node ? m_node->text : emptyString(); }
    std::string_view view() const noexcept { return str(); }
    operator const std::string&() const noexcept { return str(); }
    operator std::string_view() const noexcept { return str(); }

    std::size_t size() const noexcept { return str().size(); }
    std::size_t length() const noexcept { return size(); }
    bool empty() const noexcept { return m_node == nullptr; }
    const char* data() const noexcept { return str().data(); }
    const char* c_str() const noexcept { return str().c_str(); }
    std::string::const_iterator begin() const noexcept { return str().begin(); }
    std::string::const_iterator end() const noexcept { return str().end(); }
    char operator[](std::size_t i) const noexcept { return str()[i]; }
    char front() const noexcept { return str().front(); }
    char back() const noexcept { return str().back(); }
    std::string substr(std::size_t pos, std::size_t count = std::string::npos) const
    {
        return str().substr(pos, count);
    }

    // Equal texts share one copy, so comparing the copies' addresses is
    // comparing the bytes.
    friend bool operator==(const SharedText& a, const SharedText& b) noexcept
    {
        return a.m_node == b.m_node;
    }
    friend bool operator==(const SharedText& a, std::string_view b) noexcept
    {
        return a.view() == b;
    }
    friend bool operator==(const SharedText& a, const std::string& b) noexcept
    {
        return a.view() == std::string_view(b);
    }
    friend bool operator==(const SharedText& a, const char* b) noexcept
    {
        return a.view() == std::string_view(b);
    }
    friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b) noexcept
    {
        return a.view() <=> b.view();
    }
    friend std::strong_ordering operator<=>(const SharedText& a, std::string_view b) noexcept
    {
        return a.view() <=> b;
    }
    friend std::strong_ordering operator<=>(const SharedText& a, const std::string& b) noexcept
    {
        return a.view() <=> std::string_view(b);
    }
    friend std::strong_ordering operator<=>(const SharedText& a, const char* b) noexcept
    {
        return a.view() <=> std::string_view(b);
    }

    friend std::string operator+(const SharedText& a, std::string_view b)
    {
        std::string joined(a.view());
        joined += b;
        return joined;
    }
    friend std::string operator+(std::string_view a, const SharedText& b)
    {
        std::string joined(a);
        joined += b.view();
        return joined;
    }

    // How many different texts are held at the moment, for tests and
    // measurements.
    static std::size_t heldTexts();

    // Turns many views into shared texts quickly, for a reader that meets the
    // same few texts again and again (a book file being read): a table of its
    // own remembers the texts it has made, so only a text it has not met yet
    // goes to the shared pool. One Interner serves one thread.
    class Interner;

    // While one lives, the texts that go on its thread give their references
    // back when it ends, one atomic operation for each different text rather
    // than for each text: for freeing many records at once (a table of a
    // book). Their copies stay until then. Batches on one thread nest.
    class ReleaseBatch;

    // The one copy of a text's bytes, with the count of texts that share it
    // (the pool's business: nothing else makes or changes one).
    struct Node {
        std::atomic<std::uint32_t> refs;
        std::uint64_t hash;
        std::string text;
    };

private:
    friend class TextPool;

    explicit SharedText(Node* node) noexcept
        : m_node(node)
    {}

    void retain() const noexcept
    {
        if (m_node)
            m_node->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept;
    static void drop(Node* node) noexcept;
    static const std::string& emptyString() noexcept;

    Node* m_node = nullptr;
};

class SharedText::Interner {
public:
    Interner();
    ~Interner();
    Interner(const Interner&) = delete;
    Interner& operator=(const Interner&) = delete;

    // Equal to SharedText(text), usually without a lock, an allocation or an
    // atomic operation.
    SharedText operator()(std::string_view text)
    {
        if (text.empty())
            return {};
        const std::uint64_t hash = hashOf(text, m_seed);
        for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (!slot.node)
                return add(text, hash, i);
            if (slot.node->hash == hash && sameBytes(slot.node->text, text))
                return handOut(slot);
        }
    }

    // This run's own seed: texts come from files, and a seed of the run's own
    // keeps a file from being made of texts that all land in one slot.
    static std::uint64_t seed() noexcept;
    // The hash of `text` under this run's seed (seed()): the same for every
    // table, so that a node keeps its place from one to another.
    static std::uint64_t hashOf(std::string_view text, std::uint64_t runSeed) noexcept
    {
        const char* p = text.data();
        const std::size_t n = text.size();
        std::uint64_t a;
        std::uint64_t b;
        if (n >= 8) {
            // The words at both ends, then every word between.
            a = load64(p);
            b = load64(p + n - 8);
            for (std::size_t at = 8; at + 8 < n; at += 8)
                a = mix(a ^ load64(p + at), b);
        } else if (n >= 4) {
            a = load32(p);
            b = load32(p + n - 4);
        } else {
            a = (std::uint64_t(std::uint8_t(p[0])) << 16) |
                (std::uint64_t(std::uint8_t(p[n / 2])) << 8) | std::uint8_t(p[n - 1]);
            b = 0;
        }
        return mix(a ^ runSeed ^ n, b ^ 0x9E3779B97F4A7C15ull);
    }

private:
    // A table entry, with the references it took ahead and has not yet
    // handed out.
    struct Slot {
        Node* node = nullptr;
        std::uint32_t spare = 0;
    };

    static constexpr std::uint32_t Ahead = 4096;

    static std::uint64_t load64(const char* p) noexcept
    {
        std::uint64_t v;
        __builtin_memcpy(&v, p, 8);
        return v;
    }
    static std::uint32_t load32(const char* p) noexcept
    {
        std::uint32_t v;
        __builtin_memcpy(&v, p, 4);
        return v;
    }
    static std::uint64_t mix(std::uint64_t a, std::uint64_t b) noexcept
    {
        // Every bit of both words reaches every bit of the hash, the low
        // ones that pick a slot included.
        std::uint64_t h = a ^ ((b << 32) | (b >> 32)) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        return h;
    }
    static bool sameBytes(const std::string& held, std::string_view text) noexcept
    {
        const std::size_t n = text.size();
        if (held.size() != n)
            return false;
        const char* p = held.data();
        const char* q = text.data();
        if (n >= 8 && n <= 16)
            return load64(p) == load64(q) && load64(p + n - 8) == load64(q + n - 8);
        return std::char_traits<char>::compare(p, q, n) == 0;
    }

    // One reference of the slot's node, taken from those taken ahead: one
    // atomic operation for many texts.
    SharedText handOut(Slot& slot)
    {
        if (slot.spare == 0) {
            slot.node->refs.fetch_add(Ahead, std::memory_order_relaxed);
            slot.spare = Ahead;
        }
        --slot.spare;
        return SharedText(slot.node);
    }

    SharedText add(std::string_view text, std::uint64_t hash, std::size_t slot);

    const std::uint64_t m_seed = seed(); // read once, not for every text
    Slot* m_slots = nullptr;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
};

class SharedText::ReleaseBatch {
public:
    ReleaseBatch() noexcept;
    ~ReleaseBatch();
    ReleaseBatch(const ReleaseBatch&) = delete;
    ReleaseBatch& operator=(const ReleaseBatch&) = delete;

    static ReleaseBatch* current() noexcept { return t_current; }

private:
    friend class SharedText;

    struct Slot {
        Node* node = nullptr;
        std::uint32_t count = 0;
    };

    void add(Node* node) noexcept
    {
        const auto bits = reinterpret_cast<std::uintptr_t>(node);
        for (std::size_t i = ((bits >> 4) * 0x9E3779B97F4A7C15ull) >> m_shift;;
             i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (slot.node == node && slot.count < UINT32_MAX) {
                ++slot.count;
                return;
            }
            if (!slot.node) {
                if (m_count * 2 >= m_mask) {
                    giveBack(node, 1); // the table is full enough: this one at once
                    return;
                }
                slot = {node, 1};
                ++m_count;
                return;
            }
        }
    }
    static void giveBack(Node* node, std::uint32_t count) noexcept;

    static constexpr std::size_t Slots = 4096;
    static thread_local ReleaseBatch* t_current;

    ReleaseBatch* m_outer;
    Slot m_slots[Slots];
    std::size_t m_mask = Slots - 1;
    unsigned m_shift = 64 - 12;
    std::size_t m_count = 0;
};

inline void SharedText::release() noexcept
{
    if (m_node) {
        if (ReleaseBatch* batch = ReleaseBatch::current())
            batch->add(m_node);
        else if (m_node->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            drop(m_node);
    }
    m_node = nullptr;
}

} // namespace varnet
