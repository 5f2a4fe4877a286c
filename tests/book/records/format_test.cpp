#include "book/records/format.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace varnet;

namespace {

Currency amount(std::int64_t tenThousandths) { return Currency::fromRaw(tenThousandths); }

struct FormatCase {
    const char* name;
    std::int64_t raw;
    const char* pattern;
    const char* expected;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class FormatNumberTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatNumberTest, Formats)
{
    const auto& c = GetParam();
    EXPECT_EQ(formatNumber(amount(c.raw), c.pattern), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatNumberTest,
    testing::Values(FormatCase{"grouped", 12345000, "##,##0.00", "1,234.50"},
                    FormatCase{"groupedZero", 0, "##,##0.00", "0.00"},
                    FormatCase{"groupedMillions", 12345678900, "##,##0.00", "1,234,567.89"},
                    FormatCase{"groupedNegative", -205000, "##,##0.00", "-20.50"},
                    FormatCase{"groupedNegativeThousands", -12345000, "##,##0.00", "-1,234.50"},
                    FormatCase{"tinyNegativeRoundsToZero", -10, "##,##0.00", "0.00"},
                    FormatCase{"noLeadingZero", 5000, "#,###.00", ".50"},
                    FormatCase{"noLeadingZeroThousands", 12345000, "#,###.00", "1,234.50"},
                    FormatCase{"noLeadingZeroZero", 0, "#,###.00", ".00"},
                    FormatCase{"limitBox", 15000000, "###,###.00", "1,500.00"},
                    FormatCase{"limitBoxZero", 0, "###,###.00", ".00"},
                    FormatCase{"smallGroup", 12345000, "##,###.00", "1,234.50"},
                    FormatCase{"interest", 12345000, "#,##0.00", "1,234.50"},
                    FormatCase{"interestZero", 0, "#,##0.00", "0.00"},
                    FormatCase{"balanceBig", 9999999999000, "###,##0.00", "999,999,999.90"},
                    FormatCase{"rateNoGrouping", 12345000, "##0.00", "1234.50"},
                    FormatCase{"rate", 198000, "##0.00", "19.80"},
                    FormatCase{"padded", 55000, "00.00", "05.50"},
                    FormatCase{"paddedRounds", 219870, "00.00", "21.99"},
                    FormatCase{"paddedWide", 1234560, "00.00", "123.46"},
                    FormatCase{"halfToEvenDown", 12250, "##,##0.00", "1.22"},
                    FormatCase{"halfToEvenUp", 12350, "##,##0.00", "1.24"},
                    FormatCase{"day", 70000, "##", "7"}, FormatCase{"dayZeroIsEmpty", 0, "##", ""},
                    FormatCase{"dayRoundsHalfToEven", 75000, "##", "8"},
                    FormatCase{"twoDigits", 50000, "00", "05"},
                    FormatCase{"twoDigitsZero", 0, "00", "00"},
                    FormatCase{"twoDigitsWide", 1230000, "00", "123"},
                    FormatCase{"extremes", std::numeric_limits<std::int64_t>::min(), "##,##0.00",
                               "-922,337,203,685,477.58"}),
    [](const testing::TestParamInfo<FormatCase>& row) { return std::string(row.param.name); });

TEST(PlainDecimal, NoGroupingNoTrailingZeros)
{
    EXPECT_EQ(plainDecimal(amount(12345000)), "1234.5");
    EXPECT_EQ(plainDecimal(amount(0)), "0");
    EXPECT_EQ(plainDecimal(amount(-202500)), "-20.25");
    EXPECT_EQ(plainDecimal(amount(5000)), "0.5");
    EXPECT_EQ(plainDecimal(amount(1)), "0.0001");
    EXPECT_EQ(plainDecimal(amount(20000)), "2");
    EXPECT_EQ(plainDecimal(amount(std::numeric_limits<std::int64_t>::min())),
              "-922337203685477.5808");
}

struct ReadCase {
    const char* name;
    const char* text;
    bool valid;
    std::int64_t raw;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadAmountTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadAmountTest, Reads)
{
    const auto& c = GetParam();
    const auto value = readAmount(c.text);
    ASSERT_EQ(value.has_value(), c.valid) << '"' << c.text << '"';
    if (c.valid) {
        EXPECT_EQ(value->raw(), c.raw);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadAmountTest,
    testing::Values(
        ReadCase{"grouped", "1,234.50", true, 12345000},
        ReadCase{"bigGrouped", "100,000.00", true, 1000000000},
        ReadCase{"limit", "1,250.00", true, 12500000}, ReadCase{"noLeadingZero", ".50", true, 5000},
        ReadCase{"leadingZero", "05.50", true, 55000}, ReadCase{"trailingPoint", "5.", true, 50000},
        ReadCase{"plain", "1500", true, 15000000}, ReadCase{"negative", "-20.25", true, -202500},
        ReadCase{"plus", "+3", true, 30000}, ReadCase{"blanksAround", "  12.5  ", true, 125000},
        ReadCase{"fourDecimals", "0.0001", true, 1},
        ReadCase{"fifthDecimalHalfEven", "0.00005", true, 0},
        ReadCase{"fifthDecimalUp", "0.00015", true, 2},
        ReadCase{"fifthDecimalAboveHalf", "0.000051", true, 1},
        ReadCase{"max", "922337203685477.5807", true, std::numeric_limits<std::int64_t>::max()},
        ReadCase{"min", "-922337203685477.5808", true, std::numeric_limits<std::int64_t>::min()},
        ReadCase{"empty", "", false, 0}, ReadCase{"blanks", "   ", false, 0},
        ReadCase{"lonePoint", ".", false, 0}, ReadCase{"loneMinus", "-", false, 0},
        ReadCase{"percent", "12%", false, 0}, ReadCase{"letters", "ab", false, 0},
        ReadCase{"twoPoints", "1.2.3", false, 0}, ReadCase{"groupOfTwo", "12,34", false, 0},
        ReadCase{"groupOfFour", "1,2345", false, 0}, ReadCase{"leadingComma", ",123", false, 0},
        ReadCase{"trailingComma", "123,", false, 0}, ReadCase{"doubleComma", "1,,234", false, 0},
        ReadCase{"commaInDecimals", "1.234,5", false, 0},
        ReadCase{"firstGroupTooLong", "1234,567", false, 0},
        ReadCase{"blankInside", "12 34", false, 0},
        ReadCase{"aboveRange", "922337203685477.5808", false, 0},
        ReadCase{"veryLong", "123456789012345678901234567890", false, 0}),
    [](const testing::TestParamInfo<ReadCase>& row) { return std::string(row.param.name); });

TEST(ReadAmount, VeryLongTextsAreHandled)
{
    EXPECT_FALSE(readAmount(std::string(100000, '9')).has_value());
    EXPECT_EQ(readAmount("1." + std::string(100000, '0'))->raw(), 10000);
}

TEST(LeadingNumber, TakesTheLongestLeadingNumber)
{
    EXPECT_EQ(leadingNumber("12%").raw(), 120000);
    EXPECT_EQ(leadingNumber("99.01").raw(), 990100);
    EXPECT_EQ(leadingNumber("-1").raw(), -10000);
    EXPECT_EQ(leadingNumber("  7 days").raw(), 70000);
    EXPECT_EQ(leadingNumber("1,234abc").raw(), 12340000);
    EXPECT_EQ(leadingNumber("12,34").raw(), 120000);
    EXPECT_EQ(leadingNumber("5.5.5").raw(), 55000);
    EXPECT_TRUE(leadingNumber("").isZero());
    EXPECT_TRUE(leadingNumber("ab").isZero());
    EXPECT_TRUE(leadingNumber(".").isZero());
    EXPECT_TRUE(leadingNumber("-").isZero());
    EXPECT_EQ(leadingNumber(std::string(40, '9')).raw(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(leadingNumber("-" + std::string(40, '9')).raw(),
              std::numeric_limits<std::int64_t>::min());
}

class ReadInteger16Test : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadInteger16Test, ChecksTheSixteenBitRange)
{
    const auto& c = GetParam();
    const auto value = readInteger16(c.text);
    ASSERT_EQ(value.has_value(), c.valid) << '"' << c.text << '"';
    if (c.valid) {
        EXPECT_EQ(*value, c.raw);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadInteger16Test,
    testing::Values(
        ReadCase{"plain", "31", true, 31}, ReadCase{"max", "32767", true, 32767},
        ReadCase{"belowHalfAboveMax", "32767.4999", true, 32767},
        ReadCase{"justBelowHalf", "32767.49999999", true, 32767},
        ReadCase{"halfAboveMaxFails", "32767.5", false, 0}, ReadCase{"aboveMax", "32768", false, 0},
        ReadCase{"min", "-32768", true, -32768},
        ReadCase{"halfBelowMinPasses", "-32768.5", true, -32768},
        ReadCase{"belowMin", "-32768.51", false, 0}, ReadCase{"halfToEvenDown", "2.5", true, 2},
        ReadCase{"halfToEvenUp", "3.5", true, 4}, ReadCase{"grouped", "1,250.00", true, 1250},
        ReadCase{"percent", "12%", false, 0}, ReadCase{"empty", "", false, 0},
        ReadCase{"letters", "ab", false, 0}, ReadCase{"huge", "99999999999999999999999", false, 0}),
    [](const testing::TestParamInfo<ReadCase>& row) { return std::string(row.param.name); });

} // namespace
