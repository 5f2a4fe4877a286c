#include "book/figures/views.h"
#include "book/records/cardbook.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace varnet;

namespace {

using Row = std::vector<Text>;

Currency amount(std::int64_t tenThousandths) { return Currency::fromRaw(tenThousandths); }
Currency units(std::int64_t n) { return Currency::fromUnits(n); }

const Row OverviewHeadings = {"Credit Cards",  "Payments", "Purchases",       "Advances",
                              "Interest Paid", "Balance",  "Credit Available"};
const Row YearHeadings = {"Month", "Payments", "Purchases", "Advances", "Interest Paid"};

const Text March95 = monthKey(1995, 1, 3);

// Three cards and the records of March 1995 that the edge cases need, with
// records of other months and cards around them that must not count.
class ViewsTest : public ::testing::Test {
protected:
    CardBook book;
    FigureIndex index;

    void SetUp() override
    {
        CardRecord visa;
        visa.CardKind = KindVisa;
        visa.Institution = "First Bank  ";
        visa.AccountNumber = "4000 1234  ";
        visa.CreditLimit = units(2500);
        visa.InterestRate = amount(185000);
        visa.PaymentDueDay = 15;
        visa.InfoPhone = "800-555-0100 ";
        visa.LostPhone = "800-555-0199";
        visa.Address = "1 Main St ";
        visa.City = "Springfield";
        visa.State = "IL";
        visa.Zip = "62701";
        visa.MemberSince = "1990 ";
        visa.ExpirationDate = "12/97";
        book.Cards.append(visa);

        CardRecord discover;
        discover.CardKind = KindDiscover;
        discover.Institution = "First Bank";
        discover.CreditLimit = units(500);
        book.Cards.append(discover);

        CardRecord store;
        store.CardKind = KindStore;
        store.Institution = "Sears ";
        store.CreditLimit = units(200);
        book.Cards.append(store);

        // Payments of 1.004 on two cards: 1.00 shown in each cell, total 2.
        book.Payments.append({amount(10040), "Check ", "Mail", March95, "03/02/95"});
        book.Payments.append({amount(10040), "Cash", "Bank", monthKey(1995, 2, 3), "03/05/95"});
        book.Payments.append({units(99), "Check", "Mail", monthKey(1995, 1, 4), "04/01/95"});

        book.Purchases.append({amount(12345000), "Sofa  ", "Furniture Co", March95, "03/10/95"});
        book.Purchases.append({units(5), "Lunch", "Diner ", monthKey(1996, 1, 3), "03/11/96"});
        book.Purchases.append({units(10), "Book", "Store", March95, "03/12/95"});

        book.Advances.append({units(40), "ATM ", March95, "03/15/95"});

        // Two balance records with one key: the first counts.
        book.Balances.append({amount(123400), units(800), March95});
        book.Balances.append({units(99), units(1), March95});
        // Above the card's limit: a negative credit available.
        book.Balances.append({units(3), amount(2507500), monthKey(1995, 3, 3)});
        book.Balances.append({amount(12345000), units(10), monthKey(1995, 1, 11)});
    }
};

TEST(ViewsOfAnEmptyBook, ShowHeadingsAndZeroTotals)
{
    const CardBook empty;
    FigureIndex index;

    const GridView view = overview(empty, index, 1995, 3);
    EXPECT_EQ(view.Headings, OverviewHeadings);
    EXPECT_TRUE(view.Rows.empty());
    EXPECT_TRUE(view.CardLabels.empty());
    EXPECT_EQ(view.Totals, (Row{"Totals", "0", "0", "0", "0", "0", "0"}));
    EXPECT_TRUE(view.Notes.empty());
    EXPECT_EQ(cardsWithoutStatement(empty, index, 1995, 3), 0);

    const GridView year = yearTable(empty, index, 1995, 1);
    EXPECT_EQ(year.Headings, YearHeadings);
    ASSERT_EQ(year.Rows.size(), 12u);
    EXPECT_EQ(year.Rows[0], (Row{"January", "0.00", "0.00", "0.00", "0.00"}));
    EXPECT_EQ(year.Rows[11], (Row{"December", "0.00", "0.00", "0.00", "0.00"}));
    EXPECT_EQ(year.Totals, (Row{"Totals", "0", "0", "0", "0"}));

    const GridView cards = cardDetails(empty);
    EXPECT_EQ(cards.Headings.size(), 13u);
    EXPECT_TRUE(cards.Rows.empty());
    EXPECT_TRUE(cards.Totals.empty());
}

TEST_F(ViewsTest, OverviewOfAMonth)
{
    const GridView view = overview(book, index, 1995, 3);
    EXPECT_EQ(view.Headings, OverviewHeadings);
    ASSERT_EQ(view.Rows.size(), 3u);
    EXPECT_EQ(view.Rows[0], (Row{"First Bank  Visa", "1.00", "1,244.50", "40.00", "12.34", "800.00",
                                 "1,700.00"}));
    // No balance record: interest and balance 0, the whole limit available.
    EXPECT_EQ(view.Rows[1], (Row{"Discover", "1.00", "0.00", "0.00", "0.00", "0.00", "500.00"}));
    EXPECT_EQ(view.Rows[2], (Row{"Sears", "0.00", "0.00", "0.00", "3.00", "250.75", "-50.75"}));
    EXPECT_EQ(view.Totals, (Row{"Totals", "2", "1244.5", "40", "15.34", "1050.75", "2149.25"}));
    EXPECT_EQ(view.CardLabels, (Row{"First Bank  Visa", "Discover", "Sears"}));
}

// A card without a statement for the month keeps its cells and the totals
// as they are; only its balance and credit available carry a note.
TEST_F(ViewsTest, OverviewNotesTheCardsWithoutAStatement)
{
    // Sears shows March in the statement window: a record of zeros, ahead of
    // its statement. Discover has no record at all.
    CardBook withZeros = book;
    withZeros.Balances.append({Currency(), Currency(), monthKey(1995, 2, 3)});
    FigureIndex zerosIndex;
    const GridView plain = overview(book, index, 1995, 3);
    const GridView view = overview(withZeros, zerosIndex, 1995, 3);
    EXPECT_EQ(view.Rows, plain.Rows);
    EXPECT_EQ(view.Totals, plain.Totals);

    const std::vector<CellNote> noted = {{5, "No statement entered for March 1995"},
                                         {6, "No statement entered for March 1995"}};
    EXPECT_EQ(view.Notes, (std::vector<std::vector<CellNote>>{{}, noted, {}}));
    EXPECT_EQ(cardsWithoutStatement(withZeros, zerosIndex, 1995, 3), 1);

    // April holds a payment of the first card and no balance record.
    const GridView april = overview(book, index, 1995, 4);
    const std::vector<CellNote> aprilNote = {{5, "No statement entered for April 1995"},
                                             {6, "No statement entered for April 1995"}};
    EXPECT_EQ(april.Notes, (std::vector<std::vector<CellNote>>{aprilNote, aprilNote, aprilNote}));
    EXPECT_EQ(cardsWithoutStatement(book, index, 1995, 4), 3);
    EXPECT_EQ(april.Rows[1], (Row{"Discover", "0.00", "0.00", "0.00", "0.00", "0.00", "500.00"}));
}

struct StatementLineCase {
    const char* name;
    int without;
    int cards;
    Text expected;
};

void PrintTo(const StatementLineCase& c, std::ostream* os) { *os << c.name; }

class NoStatementLine : public ::testing::TestWithParam<StatementLineCase> {};

TEST_P(NoStatementLine, CountsTheCardsOrSaysNothing)
{
    const StatementLineCase& c = GetParam();
    EXPECT_EQ(noStatementLine(c.without, c.cards), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, NoStatementLine,
    ::testing::Values(
        StatementLineCase{"someCards", 2, 3, "No statement entered for 2 of 3 cards this month."},
        StatementLineCase{"theOneCard", 1, 1, "No statement entered for 1 of 1 cards this month."},
        StatementLineCase{"everyCard", 12, 12,
                          "No statement entered for 12 of 12 cards this month."},
        StatementLineCase{"everyCardHasOne", 0, 3, ""}, StatementLineCase{"noCards", 0, 0, ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(NoStatementNote, NamesTheMonthInFullAndTheYearInFourDigits)
{
    EXPECT_EQ(noStatementNote(2026, 3), "No statement entered for March 2026");
    EXPECT_EQ(noStatementNote(1995, 12), "No statement entered for December 1995");
    EXPECT_EQ(noStatementNote(2026, 1), "No statement entered for January 2026");
}

TEST_F(ViewsTest, OverviewTotalsAddTheDisplayedValues)
{
    // 1.0049 + 1.0049 shows 1.00 twice: the total is 2, not 2.01.
    book.Payments.edit(1).Amount = amount(10049);
    book.Payments.edit(2).Amount = amount(10049);
    // -0.004 shows as 0.00 and adds nothing.
    book.Balances.edit(3).Balance = amount(-40);
    const GridView view = overview(book, index, 1995, 3);
    EXPECT_EQ(view.Rows[0][1], "1.00");
    EXPECT_EQ(view.Rows[1][1], "1.00");
    EXPECT_EQ(view.Rows[2][5], "0.00");
    EXPECT_EQ(view.Totals[1], "2");
    EXPECT_EQ(view.Totals[5], "800");
}

TEST_F(ViewsTest, YearTableOfACard)
{
    const GridView view = yearTable(book, index, 1995, 1);
    EXPECT_EQ(view.Headings, YearHeadings);
    ASSERT_EQ(view.Rows.size(), 12u);
    EXPECT_EQ(view.Rows[0], (Row{"January", "0.00", "0.00", "0.00", "0.00"}));
    EXPECT_EQ(view.Rows[2], (Row{"March", "1.00", "1,244.50", "40.00", "12.34"}));
    EXPECT_EQ(view.Rows[3], (Row{"April", "99.00", "0.00", "0.00", "0.00"}));
    EXPECT_EQ(view.Rows[10], (Row{"November", "0.00", "0.00", "0.00", "1,234.50"}));
    EXPECT_EQ(view.Rows[11][0], "December");
    EXPECT_EQ(view.Totals, (Row{"Totals", "100", "1244.5", "40", "1246.84"}));
    EXPECT_EQ(view.CardLabels, (Row{"First Bank  Visa", "Discover", "Sears"}));

    // Another year of the same card holds only the 1996 purchase.
    EXPECT_EQ(yearTable(book, index, 1996, 1).Totals, (Row{"Totals", "0", "5", "0", "0"}));
}

TEST_F(ViewsTest, ViewsFollowChangesOfTheBook)
{
    EXPECT_EQ(overview(book, index, 1995, 3).Totals[1], "2");
    book.Payments.append({units(3), "", "", monthKey(1995, 3, 3), ""});
    book.Balances.removeAt(1);
    const GridView view = overview(book, index, 1995, 3);
    EXPECT_EQ(view.Totals[1], "5");
    // With the first March record gone, the second one of that key counts.
    EXPECT_EQ(view.Rows[0][5], "1.00");
}

TEST_F(ViewsTest, CardDetails)
{
    const GridView view = cardDetails(book);
    EXPECT_EQ(view.Headings,
              (Row{"Credit Card", "Account Number", "Credit Limit", "Interest Rate",
                   "Payment Due Day", "Info Phone Number", "Lost/other Phone Number", "Address",
                   "City", "State", "zip", "Member Since", "Expiration Date"}));
    ASSERT_EQ(view.Rows.size(), 3u);
    EXPECT_EQ(view.Rows[0],
              (Row{"First Bank  Visa", "4000 1234", "2,500.00", "18.50", "15", "800-555-0100",
                   "800-555-0199", "1 Main St", "Springfield", "IL", "62701", "1990", "12/97"}));
    // Every kind shows institution and kind name here; a store card has none.
    EXPECT_EQ(view.Rows[1][0], "First Bank  Discover");
    EXPECT_EQ(view.Rows[1][2], "500.00");
    EXPECT_EQ(view.Rows[1][4], "0");
    EXPECT_EQ(view.Rows[2][0], "Sears  ");
    EXPECT_EQ(view.CardLabels, (Row{"First Bank - Visa", "Discover", "Sears"}));
    EXPECT_TRUE(view.Totals.empty());
}

TEST_F(ViewsTest, CardDetailsShowLargeAndNegativeNumbers)
{
    book.Cards.edit(1).CreditLimit = amount(-12345678);
    book.Cards.edit(1).InterestRate = amount(12345678);
    book.Cards.edit(1).PaymentDueDay = -1;
    const Row row = cardDetails(book).Rows[0];
    EXPECT_EQ(row[2], "-1,234.57");
    EXPECT_EQ(row[3], "1234.57");
    EXPECT_EQ(row[4], "-1");
}

struct DetailsCase {
    const char* name;
    DetailsKind kind;
    Row headings;
    std::vector<Row> rows;
};

void PrintTo(const DetailsCase& c, std::ostream* os) { *os << c.name; }

class DetailsTest : public ViewsTest, public ::testing::WithParamInterface<DetailsCase> {};

TEST_P(DetailsTest, ListsTheRecordsOfTheKeyInTableOrder)
{
    const DetailsCase& c = GetParam();
    const GridView view = details(book, c.kind, March95);
    EXPECT_EQ(view.Headings, c.headings);
    EXPECT_EQ(view.Rows, c.rows);
    EXPECT_TRUE(view.Totals.empty());
    EXPECT_TRUE(view.CardLabels.empty());

    const GridView none = details(book, c.kind, monthKey(1995, 3, 7));
    EXPECT_EQ(none.Headings, c.headings);
    EXPECT_TRUE(none.Rows.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DetailsTest,
    ::testing::Values(DetailsCase{"Payments",
                                  DetailsKind::Payments,
                                  {"Amount", "Method", "Location", "Date"},
                                  {{"1.00", "Check", "Mail", "03/02/95"}}},
                      DetailsCase{"Purchases",
                                  DetailsKind::Purchases,
                                  {"Price", "Item", "Location", "Date"},
                                  {{"1,234.50", "Sofa", "Furniture Co", "03/10/95"},
                                   {"10.00", "Book", "Store", "03/12/95"}}},
                      DetailsCase{"Advances",
                                  DetailsKind::Advances,
                                  {"Amount", "Method", "Location", "Date"},
                                  {{"40.00", "---------", "ATM", "03/15/95"}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(NoDataMessage, NamesTheCardAndTheMonth)
{
    CardRecord card;
    card.Institution = "First Bank   ";
    card.CardKind = KindVisa;
    EXPECT_EQ(noDataMessage(card, "March", 1995),
              "    No data exists for: \n\r\n\r      First Bank - Visa\n\r      March, 1995");
    card.CardKind = KindMasterCard;
    EXPECT_EQ(noDataCardLine(card), "      First Bank - MC");
    card.CardKind = KindDiscover;
    EXPECT_EQ(noDataCardLine(card), "      Discover");
    card.CardKind = KindAmericanExpress;
    EXPECT_EQ(noDataCardLine(card), "      American Express");
    card.CardKind = KindStore;
    EXPECT_EQ(noDataCardLine(card), "      First Bank");
}

} // namespace
