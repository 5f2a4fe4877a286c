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

    // This amount times `factor`, divided by `divisor` (above 0), rounded to
    // the cent with halves away from zero: how a card's interest and a
    // percentage of its balance are worked out (12.345 is 12.35). Saturates
    // at the ends of the range.
    Currency timesToCent(Currency factor, std::int64_t divisor) const;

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

// A figure worked out from the book: a sum of amounts, a difference, a total
// of shown figures. Its exact value may lie beyond Currency's range (only
// amounts that a damaged or foreign file holds get there); then it has no
// amount to show and is shown as "overflow" (format.h), never as the end of
// the range it was cut to. An overflowed figure stays overflowed through every
// further sum or difference: a total over it is no amount either. A Currency
// is a figure as it stands, also one at an end of the range.
class Figure {
public:
    constexpr Figure() = default;
    constexpr Figure(Currency amount)
        : m_amount(amount)
    {}
    static constexpr Figure overflow()
    {
        Figure figure;
        figure.m_overflowed = true;
        return figure;
    }

    constexpr bool overflowed() const { return m_overflowed; }
    constexpr bool isZero() const { return !m_overflowed && m_amount.isZero(); }
    // The amount; 0 when the figure overflowed, which no caller may take for
    // an amount.
    constexpr Currency amount() const { return m_amount; }

    friend constexpr Figure operator+(Figure a, Figure b)
    {
        std::int64_t r = 0;
        if (a.m_overflowed || b.m_overflowed ||
            __builtin_add_overflow(a.m_amount.raw(), b.m_amount.raw(), &r))
            return overflow();
        return Currency::fromRaw(r);
    }
    friend constexpr Figure operator-(Figure a, Figure b)
    {
        std::int64_t r = 0;
        if (a.m_overflowed || b.m_overflowed ||
            __builtin_sub_overflow(a.m_amount.raw(), b.m_amount.raw(), &r))
            return overflow();
        return Currency::fromRaw(r);
    }
    friend constexpr Figure operator-(Figure a) { return Figure() - a; }
    constexpr Figure& operator+=(Figure b) { return *this = *this + b; }
    constexpr Figure& operator-=(Figure b) { return *this = *this - b; }

    friend constexpr bool operator==(Figure, Figure) = default;

private:
    Currency m_amount;
    bool m_overflowed = false;
};

} // namespace varnet
