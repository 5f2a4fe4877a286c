#pragma once

#include <compare>
#include <cstdint>
#include <limits>

namespace varnet {

// An exact amount of money: a signed count of ten-thousandths (1.25 is 12500).
// Every amount, limit, balance and interest rate of the book is a Currency; no
// amount ever passes through binary floating point. Arithmetic saturates at the
// ends of the 64-bit range instead of wrapping, so a corrupt file full of huge
// values yields huge figures rather than undefined behaviour.
class Currency {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;

    static constexpr Currency fromRaw(std::int64_t tenThousandths)
    {
        return Currency(tenThousandths);
    }
    static constexpr Currency fromUnits(std::int64_t units) { return Currency(units) * Scale; }

    constexpr std::int64_t raw() const { return m_raw; }
    constexpr bool isZero() const { return m_raw == 0; }
    constexpr bool isNegative() const { return m_raw < 0; }

    // Rounds to the given number of decimals (0 to 4), halves to the even
    // neighbour. This is the one rounding rule of the program.
    Currency rounded(int decimals) const;

    friend constexpr Currency operator+(Currency a, Currency b)
    {
        std::int64_t r = 0;
        if (__builtin_add_overflow(a.m_raw, b.m_raw, &r))
            r = b.m_raw > 0 ? Max : Min;
        return Currency(r);
    }
    friend constexpr Currency operator-(Currency a, Currency b)
    {
        std::int64_t r = 0;
        if (__builtin_sub_overflow(a.m_raw, b.m_raw, &r))
            r = b.m_raw < 0 ? Max : Min;
        return Currency(r);
    }
    friend constexpr Currency operator-(Currency a) { return Currency() - a; }
    constexpr Currency& operator+=(Currency b) { return *this = *this + b; }
    constexpr Currency& operator-=(Currency b) { return *this = *this - b; }

    friend constexpr auto operator<=>(Currency, Currency) = default;

private:
    static constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    static constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();

    constexpr explicit Currency(std::int64_t raw)
        : m_raw(raw)
    {}

    friend constexpr Currency operator*(Currency a, std::int64_t factor)
    {
        std::int64_t r = 0;
        if (__builtin_mul_overflow(a.m_raw, factor, &r))
            r = (a.m_raw < 0) != (factor < 0) ? Min : Max;
        return Currency(r);
    }

    std::int64_t m_raw = 0;
};

} // namespace varnet
