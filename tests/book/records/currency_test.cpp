#include "book/records/currency.h"

#include <gtest/gtest.h>

#include <limits>

using namespace varnet;

TEST(Currency, HoldsTenThousandths)
{
    EXPECT_EQ(Currency::fromUnits(1).raw(), 10000);
    EXPECT_EQ((Currency::fromRaw(12500) + Currency::fromRaw(2500)).raw(), 15000);
    EXPECT_EQ((Currency::fromRaw(100) - Currency::fromRaw(300)).raw(), -200);
    EXPECT_LT(Currency::fromRaw(-1), Currency());
}

TEST(Currency, SaturatesInsteadOfOverflowing)
{
    const auto max = Currency::fromRaw(std::numeric_limits<std::int64_t>::max());
    const auto min = Currency::fromRaw(std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(max + Currency::fromRaw(1), max);
    EXPECT_EQ(min - Currency::fromRaw(1), min);
    EXPECT_EQ(-min, max);
}

struct RoundCase {
    std::int64_t raw;
    int decimals;
    std::int64_t expected;
};

class CurrencyRounding : public testing::TestWithParam<RoundCase> {};

TEST_P(CurrencyRounding, HalvesGoToTheEvenNeighbour)
{
    const auto& c = GetParam();
    EXPECT_EQ(Currency::fromRaw(c.raw).rounded(c.decimals).raw(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurrencyRounding,
    testing::Values(RoundCase{219870, 2, 219900}, // 21.987 -> 21.99
                    RoundCase{12350, 2, 12400},   // 1.235 -> 1.24
                    RoundCase{12250, 2, 12200},   // 1.225 -> 1.22
                    RoundCase{-12250, 2, -12200}, // -1.225 -> -1.22
                    RoundCase{-12251, 2, -12300}, // -1.2251 -> -1.23
                    RoundCase{10040, 2, 10000},   // 1.004 -> 1.00
                    RoundCase{25000, 0, 20000},   // 2.5 -> 2
                    RoundCase{35000, 0, 40000},   // 3.5 -> 4
                    RoundCase{12345, 4, 12345},
                    RoundCase{std::numeric_limits<std::int64_t>::max(), 0, 9223372036854770000},
                    RoundCase{std::numeric_limits<std::int64_t>::min(), 2, -9223372036854775800}));
