// The monthly statement's lines, the records an entry makes, and the order of
// the entry dialog's checks.

#include "book/editing/statement.h"
#include "book/records/format.h"

#include <gtest/gtest.h>

#include <string>

using namespace varnet;

namespace {

Currency amount(const char* text) { return *readAmount(text); }

TEST(Statement, LinesShowTheAmountWithoutALeadingZeroAndTheTextsWithoutTrailingBlanks)
{
    EXPECT_EQ(statementLine(PaymentRecord{amount("1234.5"), "Check  ", "  Mail", "k", "d"}),
              "1,234.50     Check       Mail");
    EXPECT_EQ(statementLine(PaymentRecord{amount("0.5"), "", "", "k", "d"}), ".50          ");
    EXPECT_EQ(statementLine(PurchaseRecord{amount("-20"), "Tools ", "Auto Store", "k", "d"}),
              "-20.00   Tools   Auto Store");
    EXPECT_EQ(statementLine(AdvanceRecord{amount("12345.678"), "Bank   ", "k", "d"}),
              "12,345.68     Bank");
    EXPECT_EQ(statementLine(AdvanceRecord{{}, "", "k", ""}), ".00     ");
}

TEST(Statement, NewAndEditedRecordsTrimTheirTextsAsTheProgramAlwaysHas)
{
    const TransactionEntry entry{amount("12.5"), " Check  ", " Bank  ", "06/14/26"};
    EXPECT_EQ(newPayment(entry, "202600106"),
              (PaymentRecord{amount("12.5"), " Check", " Bank", "202600106", "06/14/26"}));
    EXPECT_EQ(newPurchase(entry, "202600106"),
              (PurchaseRecord{amount("12.5"), " Check  ", " Bank  ", "202600106", "06/14/26"}));
    EXPECT_EQ(newAdvance(entry, "202600106"),
              (AdvanceRecord{amount("12.5"), " Check  ", "202600106", "06/14/26"}));

    // An edit keeps the key and takes everything else from the entry.
    EXPECT_EQ(editedPayment({amount("1"), "m", "p", "202600105", "05/01/26"}, entry),
              (PaymentRecord{amount("12.5"), " Check  ", " Bank  ", "202600105", "06/14/26"}));
    EXPECT_EQ(editedPurchase({amount("1"), "i", "p", "202600105", "05/01/26"}, entry),
              (PurchaseRecord{amount("12.5"), " Check  ", " Bank  ", "202600105", "06/14/26"}));
    EXPECT_EQ(editedAdvance({amount("1"), "p", "202600105", "05/01/26"}, entry),
              (AdvanceRecord{amount("12.5"), " Check", "202600105", "06/14/26"}));

    EXPECT_EQ(entryOf(PurchaseRecord{amount("3"), "Tools", "Auto Store", "k", "06/01/26"}),
              (TransactionEntry{amount("3"), "Tools", "Auto Store", "06/01/26"}));
    EXPECT_EQ(entryOf(AdvanceRecord{amount("3"), "Bank", "k", "06/01/26"}),
              (TransactionEntry{amount("3"), "Bank", "", "06/01/26"}));
}

struct CheckCase {
    const char* name;
    EntryTexts texts;
    EntryProblem problem;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class EntryChecks : public testing::TestWithParam<CheckCase> {};

TEST_P(EntryChecks, FindTheFirstProblemInTheDialogsOrder)
{
    EXPECT_EQ(checkEntry(GetParam().texts), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Statement, EntryChecks,
    testing::Values(
        CheckCase{"complete", {"12.50", "06", "14", "26"}, EntryProblem::None},
        CheckCase{"groupedAmount", {"1,234.50", "06", "14", "26"}, EntryProblem::None},
        CheckCase{"negativeAmount", {"-25", "06", "14", "26"}, EntryProblem::None},
        // The ranges are only warned about while typing: 13/45/26 is stored.
        CheckCase{"monthAndDayOutOfRange", {"1", "13", "45", "26"}, EntryProblem::None},
        CheckCase{"largestAmount", {"32767.49", "06", "14", "26"}, EntryProblem::None},
        CheckCase{"smallestAmount", {"-32768.5", "06", "14", "26"}, EntryProblem::None},
        CheckCase{"amountTooLarge", {"32767.5", "06", "14", "26"}, EntryProblem::AmountNotANumber},
        CheckCase{
            "amountTooSmall", {"-32768.51", "06", "14", "26"}, EntryProblem::AmountNotANumber},
        CheckCase{"noDay", {"1", "06", "", "26"}, EntryProblem::NoDate},
        CheckCase{"noMonth", {"1", "", "14", "26"}, EntryProblem::NoDate},
        CheckCase{"noYear", {"1", "06", "14", ""}, EntryProblem::NoDate},
        // The date comes before the amount.
        CheckCase{"noDateNorAmount", {"", "06", "", "26"}, EntryProblem::NoDate},
        CheckCase{"noAmount", {"", "06", "14", "26"}, EntryProblem::NoAmount},
        CheckCase{"amountWithALetter", {"12a", "06", "14", "26"}, EntryProblem::AmountNotANumber},
        CheckCase{"monthOfLetters", {"12", "ab", "14", "26"}, EntryProblem::MonthNotANumber},
        CheckCase{"dayOfBlanks", {"12", "06", "  ", "26"}, EntryProblem::DayNotANumber},
        // The amount first, then the day, the month and the year.
        CheckCase{"everyBoxWrong", {"x", "x", "x", "x"}, EntryProblem::AmountNotANumber},
        CheckCase{"dayBeforeMonth", {"1", "x", "x", "x"}, EntryProblem::DayNotANumber},
        CheckCase{"monthBeforeYear", {"1", "x", "1", "x"}, EntryProblem::MonthNotANumber},
        CheckCase{"yearOfLetters", {"1", "1", "1", "xy"}, EntryProblem::YearNotANumber}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Statement, PlaceholdersCarryTodaysMonthAndTwoDigitYear)
{
    EXPECT_EQ(placeholderDate(QDate(1995, 7, 4)), "07/  /95");
    EXPECT_EQ(placeholderDate(QDate(2026, 12, 31)), "12/  /26");
    EXPECT_EQ(placeholderDate(QDate(2000, 1, 1)), "01/  /00");
}

} // namespace
