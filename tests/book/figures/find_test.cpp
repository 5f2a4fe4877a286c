#include "book/figures/find.h"
#include "book/records/cardbook.h"
#include "tests/support/cents.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace varnet;
using varnet::testing::cents;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QDate& date, std::ostream* os)
{
    *os << date.toString(Qt::ISODate).toStdString();
}
QT_END_NAMESPACE

namespace {

// Two cards. The records are named by kind and number (P payments, U
// purchases, A advances) in table order; the tests name what they expect to
// find by these names.
//
//   March 2026:     A1 card 2 03/15, U1 card 1 03/09, P1 card 1 03/05,
//                   U2 card 2 03/02, U4 card 1 with a date that does not read
//   February 2026:  P4 card 1 dated 03/03/26 (entered in March), P3 card 2
//                   02/10, A2 card 1 02/01
//   December 2025:  U3 card 1 12/20, U8 card 1 12/01 (0.00 with texts)
//   never listed:   P2 and U5 (the statement window's placeholders), U6 (a
//                   key that is no month key), U7 (a card the book lacks)
CardBook findBook()
{
    CardBook book;
    CardRecord visa;
    visa.CardKind = KindVisa;
    visa.Institution = "Maple Bank";
    book.Cards.append(visa);
    CardRecord discover;
    discover.CardKind = KindDiscover;
    book.Cards.append(discover);

    book.Payments.append({cents(5000), "Check", "Mail", monthKey(2026, 1, 3), "03/05/26"});
    book.Payments.append({Currency(), "", "", monthKey(2026, 1, 3), "03/  /26"});
    book.Payments.append({cents(2000), "Online", "Website", monthKey(2026, 2, 2), "02/10/26"});
    book.Payments.append({cents(3000), "Cash", "Branch", monthKey(2026, 1, 2), "03/03/26"});

    book.Purchases.append(
        {cents(1250), "Groceries", "Corner Market", monthKey(2026, 1, 3), "03/09/26"});
    book.Purchases.append(
        {cents(8000), "Shoes", "GROCERY Outlet", monthKey(2026, 2, 3), "03/02/26"});
    book.Purchases.append({cents(1250), "Lamp", "Home Store", monthKey(2025, 1, 12), "12/20/25"});
    book.Purchases.append({cents(725), "Coffee", "Caf\xC9 Nord", monthKey(2026, 1, 3), "sometime"});
    book.Purchases.append({Currency(), "  ", "", monthKey(2026, 2, 3), ""});
    book.Purchases.append({cents(500), "Gum", "Kiosk", "2026x0103", "03/01/26"});
    book.Purchases.append({cents(900), "Tea", "Kiosk", monthKey(2026, 3, 3), "03/01/26"});
    book.Purchases.append(
        {Currency(), "Voided", "Corner Market", monthKey(2025, 1, 12), "12/01/25"});

    book.Advances.append({cents(10000), "ATM Main St", monthKey(2026, 2, 3), "03/15/26"});
    book.Advances.append({cents(4000), "Bank Counter", monthKey(2026, 1, 2), "02/01/26"});
    return book;
}

std::string nameOf(const FoundRecord& record)
{
    const char kind = record.Kind == DetailsKind::Payments    ? 'P'
                      : record.Kind == DetailsKind::Purchases ? 'U'
                                                              : 'A';
    return kind + std::to_string(record.Position);
}

std::vector<std::string> namesOf(const FindView& found)
{
    std::vector<std::string> names;
    for (const FoundRecord& record : found.Records)
        names.push_back(nameOf(record));
    return names;
}

struct FindCase {
    const char* name;
    FindQuery query;
    std::vector<std::string> found;
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

FindQuery words(const char* text)
{
    FindQuery q;
    q.Words = text;
    return q;
}

FindQuery amounts(std::optional<Currency> from, std::optional<Currency> to)
{
    FindQuery q;
    q.AmountFrom = from;
    q.AmountTo = to;
    return q;
}

FindQuery days(std::optional<QDate> from, std::optional<QDate> to)
{
    FindQuery q;
    q.From = from;
    q.To = to;
    return q;
}

FindQuery card(int number)
{
    FindQuery q;
    q.Card = number;
    return q;
}

FindQuery kinds(bool payments, bool purchases, bool advances)
{
    FindQuery q;
    q.Payments = payments;
    q.Purchases = purchases;
    q.Advances = advances;
    return q;
}

class Find : public ::testing::TestWithParam<FindCase> {};

TEST_P(Find, ListsTheMatchingRecordsLatestMonthAndDateFirst)
{
    const FindView found = findRecords(findBook(), GetParam().query);
    EXPECT_EQ(namesOf(found), GetParam().found);
    EXPECT_EQ(found.View.Rows.size(), found.Records.size());
}

INSTANTIATE_TEST_SUITE_P(
    Queries, Find,
    ::testing::Values(
        FindCase{"everything", {}, {"A1", "U1", "P1", "U2", "U4", "P4", "P3", "A2", "U3", "U8"}},
        FindCase{"wordsInTheItemOrThePlace", words("groc"), {"U1", "U2"}},
        FindCase{"wordsWithoutCase", words("CORNER mar"), {"U1", "U8"}},
        FindCase{"wordsInTheMethod", words("onLINE"), {"P3"}},
        FindCase{"wordsInAnAdvancesPlace", words("atm"), {"A1"}},
        FindCase{"accentedLettersWithoutCase", words("caf\xE9"), {"U4"}},
        FindCase{"wordsNotInTheDate", words("03/"), {}},
        FindCase{"oneAmount", amounts(cents(1250), cents(1250)), {"U1", "U3"}},
        FindCase{"anAmountRange",
                 amounts(cents(1000), cents(5000)),
                 {"U1", "P1", "P4", "P3", "A2", "U3"}},
        FindCase{"fromAnAmountUp", amounts(cents(8000), std::nullopt), {"A1", "U2"}},
        FindCase{"upToAnAmount", amounts(std::nullopt, cents(725)), {"U4", "U8"}},
        FindCase{"zeroFindsNoPlaceholder", amounts(Currency(), Currency()), {"U8"}},
        FindCase{
            "daysOfAMonth", days(QDate(2026, 3, 1), QDate(2026, 3, 10)), {"U1", "P1", "U2", "U4"}},
        FindCase{"upToADayByTheEntryDate",
                 days(std::nullopt, QDate(2026, 2, 28)),
                 {"P3", "A2", "U3", "U8"}},
        FindCase{"anUnreadableDateByItsMonthKey", days(QDate(2026, 3, 20), std::nullopt), {"U4"}},
        FindCase{"aMonthWithoutRecords", days(QDate(2025, 6, 1), QDate(2025, 6, 30)), {}},
        FindCase{"oneCard", card(2), {"A1", "U2", "P3"}},
        FindCase{"aCardTheBookLacks", card(3), {}},
        FindCase{"paymentsOnly", kinds(true, false, false), {"P1", "P4", "P3"}},
        FindCase{"charges", kinds(false, true, true), {"A1", "U1", "U2", "U4", "A2", "U3", "U8"}},
        FindCase{"noKind", kinds(false, false, false), {}},
        FindCase{"recordsOfNoStatementNever", words("kiosk"), {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(FindView, ShowsEachRecordAsTheGridShowsIt)
{
    const FindView found = findRecords(findBook(), card(2));
    EXPECT_EQ(found.View.Headings, (std::vector<Text>{"Credit Card", "Date", "Kind", "Amount",
                                                      "Item / Method", "Location"}));
    const std::vector<std::vector<Text>> rows = {
        {"Discover", "03/15/26", "Advance", "100.00", "", "ATM Main St"},
        {"Discover", "03/02/26", "Purchase", "80.00", "Shoes", "GROCERY Outlet"},
        {"Discover", "02/10/26", "Payment", "20.00", "Online", "Website"},
    };
    EXPECT_EQ(found.View.Rows, rows);
    EXPECT_TRUE(found.View.Totals.empty());
    EXPECT_EQ(found.Records[1], (FoundRecord{DetailsKind::Purchases, 2, 2, 2026, 3}));

    const FindView unreadable = findRecords(findBook(), words("coffee"));
    ASSERT_EQ(unreadable.View.Rows.size(), 1u);
    EXPECT_EQ(unreadable.View.Rows[0],
              (std::vector<Text>{"Maple Bank  Visa", "sometime", "Purchase", "7.25", "Coffee",
                                 "Caf\xC9 Nord"}));
}

// Words are found wherever they stand in a text of any length: its first
// place, its last, across the eight-byte steps the search takes, in a text
// shorter than eight, and not beyond the text's end.
struct WordsCase {
    const char* name;
    const char* item;
    const char* words;
    bool found;
};

void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }

class FindWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(FindWords, AreFoundAnywhereInTheText)
{
    CardBook book;
    book.Cards.append(CardRecord{});
    book.Purchases.append({cents(100), GetParam().item, "", monthKey(2026, 1, 3), "03/01/26"});
    EXPECT_EQ(findRecords(book, words(GetParam().words)).Records.size(),
              GetParam().found ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Places, FindWords,
    ::testing::Values(WordsCase{"atTheStart", "Hotel stay in Rome", "hotel", true},
                      WordsCase{"atTheEndOfALongText", "Two nights at the HOTEL", "hotel", true},
                      WordsCase{"acrossEightBytes", "1234567hotel", "hotel", true},
                      WordsCase{"inTheLastEightBytes", "123456789abchotel", "hotel", true},
                      WordsCase{"shortText", "a hat", "HAT", true},
                      WordsCase{"wholeText", "hat", "hat", true},
                      WordsCase{"cutOffAtTheEnd", "Two nights at the hote", "hotel", false},
                      WordsCase{"longerThanTheText", "hat", "hats", false},
                      WordsCase{"firstLetterOften", "hhhhhhhhhhhhhhhhho", "ho", true},
                      WordsCase{"firstLetterNeverFollowed", "hhhhhhhhhhhhhhhhh", "ho", false},
                      WordsCase{"notASmallLetterOfTheMultiplySign",
                                "2\xD7"
                                "3",
                                "2\xF7", false},
                      WordsCase{"capitalYWithDiaeresis",
                                "\x9F"
                                "ES",
                                "\xFF"
                                "es",
                                true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct SummaryCase {
    const char* name;
    FindQuery query;
    const char* summary;
};

void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class FindSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(FindSummary, CountsAndSumsPaymentsAndChargesApart)
{
    EXPECT_EQ(findRecords(findBook(), GetParam().query).Summary, GetParam().summary);
}

INSTANTIATE_TEST_SUITE_P(
    Summaries, FindSummary,
    ::testing::Values(
        SummaryCase{"bothKinds", {}, "10 records, total payments 100.00, total charges 252.25"},
        SummaryCase{"paymentsAlone", kinds(true, false, false), "3 records, total 100.00"},
        SummaryCase{"chargesAlone", amounts(cents(1250), cents(1250)), "2 records, total 25.00"},
        SummaryCase{"oneRecord", words("coffee"), "1 record, total 7.25"},
        SummaryCase{"nothing", words("nowhere"), "0 records, total 0.00"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct DayCase {
    const char* name;
    const char* text;
    int nearYear;
    std::optional<QDate> day;
};

void PrintTo(const DayCase& c, std::ostream* os) { *os << c.name; }

class EntryDay : public ::testing::TestWithParam<DayCase> {};

TEST_P(EntryDay, ReadsMonthDayYear)
{
    EXPECT_EQ(readEntryDay(GetParam().text, GetParam().nearYear), GetParam().day);
}

INSTANTIATE_TEST_SUITE_P(
    Days, EntryDay,
    ::testing::Values(DayCase{"stored", "03/05/26", 2026, QDate(2026, 3, 5)},
                      DayCase{"oneDigitParts", "3/5/26", 2026, QDate(2026, 3, 5)},
                      DayCase{"fourDigitYear", "03/05/1995", 2026, QDate(1995, 3, 5)},
                      DayCase{"trailingBlanks", "03/05/26  ", 2026, QDate(2026, 3, 5)},
                      DayCase{"lastCentury", "12/31/99", 2026, QDate(1999, 12, 31)},
                      DayCase{"nextCenturyNearTheYear", "01/01/40", 1995, QDate(2040, 1, 1)},
                      DayCase{"fiftyYearsBack", "01/01/45", 1995, QDate(1945, 1, 1)},
                      DayCase{"noSuchDay", "02/30/26", 2026, std::nullopt},
                      DayCase{"month13", "13/01/26", 2026, std::nullopt},
                      DayCase{"placeholderDate", "07/  /95", 1995, std::nullopt},
                      DayCase{"empty", "", 2026, std::nullopt},
                      DayCase{"dashes", "03-05-26", 2026, std::nullopt},
                      DayCase{"threeDigitYear", "03/05/026", 2026, std::nullopt},
                      DayCase{"fourParts", "03/05/26/1", 2026, std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
