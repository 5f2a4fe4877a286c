#include "book/records/currency.h"

namespace varnet {

namespace {

// Wide enough for the product of two amounts.
__extension__ typedef __int128 Wide;

} // namespace

Currency Currency::rounded(int decimals) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    std::int64_t step = 1;
    for (int i = decimals; i < 4; ++i)
        step *= 10;

    // Work on the magnitude as unsigned so that the most negative value is safe.
    const bool negative = m_raw < 0;
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - static_cast<std::uint64_t>(m_raw)
                                             : static_cast<std::uint64_t>(m_raw);
    const auto ustep = static_cast<std::uint64_t>(step);
    std::uint64_t quotient = magnitude / ustep;
    const std::uint64_t remainder = magnitude % ustep;
    const std::uint64_t twice = remainder * 2;
    if (twice > ustep || (twice == ustep && (quotient % 2) == 1))
        ++quotient;

    // The rounded magnitude can exceed the range only at the very ends; clamp there.
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
    const std::uint64_t maxQuotient = limit / ustep;
    if (quotient > maxQuotient)
        quotient = maxQuotient;
    const std::uint64_t result = quotient * ustep;
    return negative ? Currency(static_cast<std::int64_t>(std::uint64_t(0) - result))
                    : Currency(static_cast<std::int64_t>(result));
}

Currency Currency::timesToCent(Currency factor, std::int64_t divisor) const
{
    // raw × factor.raw is in units of 10^-8; a cent is 10^6 of those.
    const Wide product = static_cast<Wide>(m_raw) * factor.m_raw;
    const Wide perCent = static_cast<Wide>(Scale) * 100 * (divisor > 0 ? divisor : 1);
    const bool negative = product < 0;
    const Wide magnitude = negative ? -product : product;
    Wide cents = magnitude / perCent;
    if ((magnitude % perCent) * 2 >= perCent)
        ++cents;
    if (negative)
        cents = -cents;
    const Wide raw = cents * 100;
    if (raw > Max)
        return Currency(Max);
    if (raw < Min)
        return Currency(Min);
    return Currency(static_cast<std::int64_t>(raw));
}

} // namespace varnet
