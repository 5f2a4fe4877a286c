// The entry rules shared by the entry dialog and the statement import.

#include "book/records/entrycheck.h"
#include "book/records/format.h"

#include <gtest/gtest.h>

#include <string>

using namespace varnet;

namespace {

struct AmountCase {
    const char* name;
    const char* text;
    bool accepted;
};

class EntryAmount : public testing::TestWithParam<AmountCase> {};

// The text and the Currency forms of the check agree, and agree with the
// number check of a box that must hold an Integer.
TEST_P(EntryAmount, followsTheNumberCheck)
{
    const AmountCase& c = GetParam();
    EXPECT_EQ(readEntryAmount(c.text).has_value(), c.accepted);
    EXPECT_EQ(readInteger16(c.text).has_value(), c.accepted);
    if (const std::optional<Currency> amount = readAmount(c.text)) {
        EXPECT_EQ(isEntryAmount(*amount), c.accepted);
    }
}

const AmountCase AmountCases[] = {
    {"zero", "0", true},
    {"cents", "45.67", true},
    {"grouped", "1,234.50", true},
    {"negative", "-45.67", true},
    {"highest", "32767.49", true},
    {"halfUpToEven", "32767.5", false},
    {"tooHigh", "32768", false},
    {"lowestHalfToEven", "-32768.5", true},
    {"justBelowLowest", "-32768.51", false},
    {"tooLow", "-32769", false},
    {"halfBelowToEven", "-32769.5", false},
    {"notANumber", "12a", false},
    {"empty", "", false},
};

INSTANTIATE_TEST_SUITE_P(EntryCheck, EntryAmount, testing::ValuesIn(AmountCases),
                         [](const testing::TestParamInfo<AmountCase>& param) {
                             return param.param.name;
                         });

TEST(EntryCheck, writesTheDateMonthDayYear)
{
    EXPECT_EQ(entryDate(QDate(2026, 6, 3)), "06/03/26");
    EXPECT_EQ(entryDate(QDate(1999, 12, 31)), "12/31/99");
    EXPECT_EQ(entryDate(QDate(2000, 1, 1)), "01/01/00");
}

TEST(EntryCheck, refusesInItsOrder)
{
    const QDate today(2026, 6, 15);
    const Currency fine = Currency::fromUnits(10);
    const Currency huge = Currency::fromUnits(40000);
    const std::string longest(MaxEntryTextLength, 'x');
    const std::string tooLong(MaxEntryTextLength + 1, 'x');

    EXPECT_EQ(checkEntry(today, today, fine, longest, ""), EntryRefusal::None);
    EXPECT_EQ(checkEntry(today.addDays(1), today, huge, tooLong, ""), EntryRefusal::FutureDate);
    EXPECT_EQ(checkEntry(QDate(999, 12, 31), today, huge, tooLong, ""), EntryRefusal::EarlyYear);
    EXPECT_EQ(checkEntry(QDate(1000, 1, 1), today, fine, longest, ""), EntryRefusal::None);
    EXPECT_EQ(checkEntry(today, today, huge, tooLong, ""), EntryRefusal::Amount);
    EXPECT_EQ(checkEntry(today, today, fine, "", tooLong), EntryRefusal::TextTooLong);
    EXPECT_EQ(checkEntry(today, today, -fine, tooLong, ""), EntryRefusal::TextTooLong);
}

} // namespace
