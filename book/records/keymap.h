#pragma once

// Values by month key, for the passes that sum or pick records by key.
//
// Keys of the usual form (up to 17 decimal digits) are held as one number in
// an open-addressing table; the few others that a damaged or hand-made file may
// carry go to a map by text. Lookups compare whole keys exactly either way.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace varnet {

namespace keymap_detail {

inline constexpr std::size_t MaxPackedDigits = 17;

// Eight digit characters, read as one little-endian word, to their value;
// false when any of the eight is not a digit.
inline bool eightDigits(const char* text, std::uint64_t& value)
{
    std::uint64_t word = 0;
    std::memcpy(&word, text, 8);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    // Each byte must be 0x30..0x39: high nibble 3, and adding 6 must not carry
    // into the high nibble.
    if (((word & 0xF0F0F0F0F0F0F0F0) | (((word + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) !=
        0x3333333333333333)
        return false;
    word -= 0x3030303030303030;
    // Pairs, then quads, then the eight: the first character is the most
    // significant digit and sits in the lowest byte.
    word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FF;
    word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFF;
    value = (word * 10000 + (word >> 32)) & 0xFFFFFFFF;
    return true;
}

} // namespace keymap_detail

// A key of up to 17 decimal digits as one number: the digits' value shifted
// left by five bits, with the key's length in the low bits, so "0199" and "199"
// stay apart. 0 for a key that has no such form (empty, too long, or holding
// other characters).
inline std::uint64_t PackedKey(std::string_view key)
{
    if (key.empty() || key.size() > keymap_detail::MaxPackedDigits)
        return 0;
    std::uint64_t value = 0;
    std::size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) {
        std::uint64_t eight = 0;
        if (!keymap_detail::eightDigits(key.data() + i, eight))
            return 0;
        value = value * 100000000 + eight;
    }
    for (; i < key.size(); ++i) {
        const auto digit = static_cast<unsigned char>(key[i] - '0');
        if (digit > 9)
            return 0;
        value = value * 10 + digit;
    }
    return value << 5 | key.size();
}

// Values by key.
template <typename Value>
class KeyMap {
public:
    // Empties the map, sized for about `expected` keys.
    void clear(std::size_t expected)
    {
        std::size_t capacity = 64;
        while (capacity < expected * 2)
            capacity *= 2;
        m_slots.assign(capacity, Slot{});
        m_used = 0;
        m_other.clear();
    }

    // The value of `key`, added as Value{} when absent; `added` tells which.
    Value& entry(std::string_view key, bool& added)
    {
        const std::uint64_t packed = PackedKey(key);
        if (packed == 0) {
            auto [it, inserted] = m_other.try_emplace(std::string(key));
            added = inserted;
            return it->second;
        }
        if ((m_used + 1) * 2 > m_slots.size())
            grow();
        Slot& slot = m_slots[probe(packed)];
        added = slot.key == 0;
        if (added) {
            slot.key = packed;
            ++m_used;
        }
        return slot.value;
    }

    // The value of `key`, or null when absent.
    const Value* find(std::string_view key) const
    {
        const std::uint64_t packed = PackedKey(key);
        if (packed == 0) {
            if (m_other.empty())
                return nullptr;
            const auto it = m_other.find(std::string(key));
            return it == m_other.end() ? nullptr : &it->second;
        }
        if (m_slots.empty())
            return nullptr;
        const Slot& slot = m_slots[probe(packed)];
        return slot.key == 0 ? nullptr : &slot.value;
    }
    Value* find(std::string_view key) { return const_cast<Value*>(std::as_const(*this).find(key)); }

    std::size_t size() const { return m_used + m_other.size(); }

    // Calls `visit` with every value, in no particular order.
    template <typename Visit>
    void forEachValue(Visit visit)
    {
        for (Slot& slot : m_slots)
            if (slot.key != 0)
                visit(slot.value);
        for (auto& [key, value] : m_other)
            visit(value);
    }

private:
    struct Slot {
        std::uint64_t key = 0;
        Value value{};
    };

    // The slot that holds `packed`, or the empty slot where it belongs.
    std::size_t probe(std::uint64_t packed) const
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = static_cast<std::size_t>((packed * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        while (m_slots[i].key != 0 && m_slots[i].key != packed)
            i = (i + 1) & mask;
        return i;
    }

    void grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        for (Slot& slot : old)
            if (slot.key != 0)
                m_slots[probe(slot.key)] = std::move(slot);
    }

    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
    std::unordered_map<std::string, Value> m_other;
};

} // namespace varnet
