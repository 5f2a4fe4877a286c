// Where the money went: the purchases of a year or a month grouped by place or
// by item (book/figures/household.h).

#include "book/figures/figures.h"
#include "book/figures/household.h"
#include "book/records/cardbook.h"
#include "tests/support/cents.h"
#include "tools/samplebook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <vector>

using namespace varnet;
using varnet::testing::cents;

namespace {

using Row = std::vector<Text>;

struct Bought {
    int card;
    int month;
    std::int64_t amount; // cents
    const char* item;
    const char* place;
};

struct Drawn {
    int card;
    int month;
    std::int64_t amount;
    const char* place;
};

// A Visa of First Bank and a Discover; every record of 2026.
CardBook bookOf(const std::vector<Bought>& purchases, const std::vector<Drawn>& advances = {})
{
    CardBook book;
    CardRecord visa;
    visa.CardKind = KindVisa;
    visa.Institution = "First Bank";
    book.Cards.append(visa);
    CardRecord discover;
    discover.CardKind = KindDiscover;
    book.Cards.append(discover);
    for (const Bought& b : purchases)
        book.Purchases.append(PurchaseRecord{cents(b.amount), b.item, b.place,
                                             monthKey(2026, b.card, b.month), "03/14/26"});
    for (const Drawn& d : advances)
        book.Advances.append(
            AdvanceRecord{cents(d.amount), d.place, monthKey(2026, d.card, d.month), "03/14/26"});
    return book;
}

std::vector<Row> cellsOf(const HouseholdView& view)
{
    std::vector<Row> cells;
    for (const HouseholdRow& row : view.Rows)
        cells.push_back(row.Cells);
    return cells;
}

SpendingChoice march(SpendingGroup by = SpendingGroup::Place, bool advances = false, int card = 0)
{
    return SpendingChoice{2026, 3, card, by, advances};
}

struct SpendingCase {
    const char* name;
    std::vector<Bought> purchases;
    std::vector<Drawn> advances;
    SpendingChoice choice;
    std::vector<Row> rows;
    Row totals;
};

void PrintTo(const SpendingCase& c, std::ostream* os) { *os << c.name; }

class Spending : public ::testing::TestWithParam<SpendingCase> {};

TEST_P(Spending, GroupsRanksAndShares)
{
    const SpendingCase& c = GetParam();
    const CardBook book = bookOf(c.purchases, c.advances);
    FigureIndex index;
    const HouseholdView view = spending(book, index, c.choice);
    EXPECT_EQ(cellsOf(view), c.rows);
    ASSERT_TRUE(view.Total);
    EXPECT_EQ(view.Total->Cells, c.totals);
}

// The placeholders the statement window leaves in an empty table.
const Bought PurchasePlaceholder{1, 3, 0, "", ""};
const Drawn AdvancePlaceholder{1, 3, 0, ""};

INSTANTIATE_TEST_SUITE_P(
    Cases, Spending,
    ::testing::Values(
        SpendingCase{"blanksAndCaseFoldIntoOneGroup",
                     {{1, 3, 5000, "Milk", "Safeway"},
                      {1, 3, 3000, "Bread", "SAFEWAY  "},
                      {2, 3, 2000, "Fuel", "  Shell"},
                      {1, 3, 1000, "Eggs", " safeway"}},
                     {},
                     march(),
                     {{"Safeway", "3", "90.00", "81.8 %"}, {"Shell", "1", "20.00", "18.2 %"}},
                     {"Totals", "4", "110.00", "100.0 %"}},
        SpendingCase{"theMostFrequentSpellingNamesTheGroup",
                     {{1, 3, 1000, "", "safeway"},
                      {1, 3, 1000, "", "SAFEWAY"},
                      {2, 3, 1000, "", "SAFEWAY "}},
                     {},
                     march(),
                     {{"SAFEWAY", "3", "30.00", "100.0 %"}},
                     {"Totals", "3", "30.00", "100.0 %"}},
        SpendingCase{"equallyFrequentSpellingsTakeTheFirstInTheBook",
                     // April's records come first in the book, but only
                     // March is listed: its first spelling is "Corner Shop".
                     {{1, 4, 900, "", "CORNER SHOP"},
                      {2, 3, 1000, "", "Corner Shop"},
                      {1, 3, 1000, "", "corner shop"}},
                     {},
                     march(),
                     {{"Corner Shop", "2", "20.00", "100.0 %"}},
                     {"Totals", "2", "20.00", "100.0 %"}},
        SpendingCase{
            "equalTotalsGoByNameWithoutCaseAndThirdsAddUp",
            {{1, 3, 1000, "", "cafe"}, {1, 3, 1000, "", "b-mart"}, {2, 3, 1000, "", "Acme"}},
            {},
            march(),
            {{"Acme", "1", "10.00", "33.4 %"},
             {"b-mart", "1", "10.00", "33.3 %"},
             {"cafe", "1", "10.00", "33.3 %"}},
            {"Totals", "3", "30.00", "100.0 %"}},
        SpendingCase{"sixthsAddUpTo100",
                     {{1, 3, 100, "", "A"},
                      {1, 3, 100, "", "B"},
                      {1, 3, 100, "", "C"},
                      {1, 3, 100, "", "D"},
                      {1, 3, 100, "", "E"},
                      {1, 3, 100, "", "F"}},
                     {},
                     march(),
                     {{"A", "1", "1.00", "16.7 %"},
                      {"B", "1", "1.00", "16.7 %"},
                      {"C", "1", "1.00", "16.7 %"},
                      {"D", "1", "1.00", "16.7 %"},
                      {"E", "1", "1.00", "16.6 %"},
                      {"F", "1", "1.00", "16.6 %"}},
                     {"Totals", "6", "6.00", "100.0 %"}},
        SpendingCase{"theLargestRemainderGetsTheTenth",
                     {{1, 3, 6667, "", "Big"}, {1, 3, 1667, "", "Mid"}, {1, 3, 1666, "", "Small"}},
                     {},
                     march(),
                     {{"Big", "1", "66.67", "66.7 %"},
                      {"Mid", "1", "16.67", "16.7 %"},
                      {"Small", "1", "16.66", "16.6 %"}},
                     {"Totals", "3", "100.00", "100.0 %"}},
        SpendingCase{"byItem",
                     {{1, 3, 5000, "Groceries", "Safeway"},
                      {2, 3, 1500, "groceries", "Corner Shop"},
                      {1, 3, 4000, "Fuel", "Safeway"}},
                     {},
                     march(SpendingGroup::Item),
                     {{"Groceries", "2", "65.00", "61.9 %"}, {"Fuel", "1", "40.00", "38.1 %"}},
                     {"Totals", "3", "105.00", "100.0 %"}},
        SpendingCase{"cashAdvancesAreOneMoreLineInTheShares",
                     {{1, 3, 2000, "", "Safeway"}, {2, 3, 5000, "", "Shell"}},
                     {{1, 3, 2000, "ATM Main St"}, {2, 3, 1000, "Bank"}, {2, 4, 9900, "Bank"}},
                     march(SpendingGroup::Place, true),
                     {{"Shell", "1", "50.00", "50.0 %"},
                      {"Cash advances", "2", "30.00", "30.0 %"},
                      {"Safeway", "1", "20.00", "20.0 %"}},
                     {"Totals", "4", "100.00", "100.0 %"}},
        SpendingCase{"cashAdvancesAreLeftOutUnlessAskedFor",
                     {{1, 3, 2000, "", "Safeway"}},
                     {{1, 3, 2000, "ATM"}},
                     march(),
                     {{"Safeway", "1", "20.00", "100.0 %"}},
                     {"Totals", "1", "20.00", "100.0 %"}},
        SpendingCase{
            "thePlaceholdersAreNeverCounted",
            {PurchasePlaceholder, {1, 3, 0, "", "Refund desk"}, {1, 3, 1200, "Tea", ""}},
            {AdvancePlaceholder},
            march(SpendingGroup::Place, true),
            {{"(no place)", "1", "12.00", "100.0 %"}, {"Refund desk", "1", "0.00", "0.0 %"}},
            {"Totals", "2", "12.00", "100.0 %"}},
        SpendingCase{"onlyPlaceholders",
                     {PurchasePlaceholder},
                     {AdvancePlaceholder},
                     march(SpendingGroup::Place, true),
                     {},
                     {"Totals", "0", "0.00", ""}},
        SpendingCase{
            "aMonthLeavesTheOthersOut",
            {{1, 2, 1000, "", "Safeway"}, {1, 3, 2000, "", "Safeway"}, {1, 4, 4000, "", "Shell"}},
            {},
            march(),
            {{"Safeway", "1", "20.00", "100.0 %"}},
            {"Totals", "1", "20.00", "100.0 %"}},
        SpendingCase{
            "allMonthsOfTheYear",
            {{1, 2, 1000, "", "Safeway"}, {1, 3, 2000, "", "Safeway"}, {1, 12, 4500, "", "Shell"}},
            {},
            SpendingChoice{2026, 0, 0, SpendingGroup::Place, false},
            {{"Shell", "1", "45.00", "60.0 %"}, {"Safeway", "2", "30.00", "40.0 %"}},
            {"Totals", "3", "75.00", "100.0 %"}},
        SpendingCase{"oneCard",
                     {{1, 3, 1000, "", "Safeway"}, {2, 3, 2000, "", "Shell"}},
                     {{1, 3, 500, "ATM"}},
                     march(SpendingGroup::Place, true, 2),
                     {{"Shell", "1", "20.00", "100.0 %"}},
                     {"Totals", "1", "20.00", "100.0 %"}},
        SpendingCase{"refundsBeyondThePurchasesShareNothing",
                     {{1, 3, 1000, "", "Safeway"}, {1, 3, -3000, "", "Shell"}},
                     {},
                     march(),
                     {{"Safeway", "1", "10.00", ""}, {"Shell", "1", "-30.00", ""}},
                     {"Totals", "2", "-20.00", ""}}),
    [](const ::testing::TestParamInfo<SpendingCase>& c) { return std::string(c.param.name); });

TEST(Spending, BarsFollowTheShares)
{
    const CardBook book = bookOf({{1, 3, 7500, "", "Safeway"}, {1, 3, 2500, "", "Shell"}});
    FigureIndex index;
    const HouseholdView view = spending(book, index, march());
    EXPECT_EQ(view.BarColumn, 3);
    ASSERT_EQ(view.Rows.size(), 2u);
    EXPECT_EQ(view.Rows[0].Bar, 750);
    EXPECT_EQ(view.Rows[1].Bar, 250);
    EXPECT_EQ(view.Headings, (Row{"Place", "Count", "Total", "Share"}));
    EXPECT_EQ(spending(book, index, march(SpendingGroup::Item)).Headings,
              (Row{"Item", "Count", "Total", "Share"}));
}

TEST(Spending, SummaryCountsThePurchasesAndGroups)
{
    const CardBook book = bookOf({{1, 3, 7500, "Tea", "Safeway"}, {1, 3, 2500, "Tea", "Shell"}},
                                 {{1, 3, 1000, "ATM"}});
    FigureIndex index;
    EXPECT_EQ(spending(book, index, march()).Summary,
              "2 purchases at 2 places in March 2026 on all cards.");
    EXPECT_EQ(spending(book, index, march(SpendingGroup::Item, true, 1)).Summary,
              "2 purchases of 1 item and 1 cash advance in March 2026 on First Bank  Visa.");
    EXPECT_EQ(spending(book, index, SpendingChoice{2025, 0, 2, SpendingGroup::Place, true}).Summary,
              "No purchases or cash advances in 2025 on Discover.");
}

TEST(Spending, GroupKeyTrimsBlanksAndLowersLettersOfWindows1252)
{
    EXPECT_EQ(spendingGroupKey("  Safeway\t "), "safeway");
    EXPECT_EQ(spendingGroupKey("CAF\xC9 M\xDC"
                               "LLER"),
              "caf\xE9 m\xFC"
              "ller");
    EXPECT_EQ(spendingGroupKey("\x8A\x8C\x8E\x9F"), "\x9A\x9C\x9E\xFF");
    // The multiplication sign is no letter; inner blanks stay.
    EXPECT_EQ(spendingGroupKey("2 \xD7 4  X"), "2 \xD7 4  x");
}

// A book that holds only the records of spendingKeys gives the same view,
// which is what varnet-report reads.
TEST(Spending, TheRecordsOfItsKeysGiveTheSameView)
{
    const CardBook whole = generateSampleBook(3, 2, 3000, 7, 2025);
    for (const SpendingChoice& choice : {SpendingChoice{2026, 0, 0, SpendingGroup::Place, true},
                                         SpendingChoice{2026, 5, 0, SpendingGroup::Item, false},
                                         SpendingChoice{2025, 0, 2, SpendingGroup::Item, true}}) {
        const std::vector<Text> keys = spendingKeys(whole.Cards, choice);
        const std::set<Text> wanted(keys.begin(), keys.end());
        CardBook part;
        part.Cards = whole.Cards;
        for (const PurchaseRecord& p : whole.Purchases)
            if (wanted.contains(p.Key))
                part.Purchases.append(p);
        for (const AdvanceRecord& a : whole.Advances)
            if (wanted.contains(a.Key))
                part.Advances.append(a);
        FigureIndex wholeIndex;
        FigureIndex partIndex;
        const HouseholdView view = spending(whole, wholeIndex, choice);
        EXPECT_FALSE(view.Rows.empty());
        EXPECT_EQ(spending(part, partIndex, choice), view);
    }
}

} // namespace
