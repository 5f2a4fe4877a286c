// Figures at the ends of Currency's range: a sum is exact however its partial
// sums run, a figure beyond the range is "overflow" and never an amount, and
// a total over such a cell overflows too, in every view built from figures.

#include "book/editing/openbook.h"
#include "book/figures/figures.h"
#include "book/figures/household.h"
#include "book/figures/views.h"
#include "book/figures/yearchart.h"
#include "book/records/cardbook.h"
#include "book/records/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <vector>

namespace varnet {
// Failures show the figure rather than its bytes.
void PrintTo(const Figure& figure, std::ostream* out)
{
    *out << (figure.overflowed() ? std::string("overflow") : plainDecimal(figure.amount()));
}
} // namespace varnet

using namespace varnet;

namespace {

constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();

Currency raw(std::int64_t tenThousandths) { return Currency::fromRaw(tenThousandths); }
Currency units(std::int64_t n) { return Currency::fromUnits(n); }

const Text March = monthKey(1995, 1, 3);

// --- Sums of one month's records ------------------------------------------

struct SumCase {
    const char* name;
    std::vector<std::int64_t> amounts; // ten-thousandths, in table order
    std::optional<std::int64_t> sum;   // nothing: the sum overflows
};

class MonthSum : public testing::TestWithParam<SumCase> {};

// Every table's sum, through the index as a book is read and as the editing
// functions add to it record by record, and the cell the overview shows.
TEST_P(MonthSum, IsExactOrOverflows)
{
    const SumCase& c = GetParam();
    const Figure expected = c.sum ? Figure(raw(*c.sum)) : Figure::overflow();
    CardBook book;
    book.Cards.append().CreditLimit = units(100);
    OpenBook edited;
    edited.addCard({}, {});
    for (const std::int64_t amount : c.amounts) {
        book.Payments.append({raw(amount), "", "", March, ""});
        book.Purchases.append({raw(amount), "", "", March, ""});
        book.Advances.append({raw(amount), "", March, ""});
        edited.addPayment({raw(amount), "", "", March, ""});
        edited.addPurchase({raw(amount), "", "", March, ""});
        edited.addAdvance({raw(amount), "", March, ""});
    }
    FigureIndex index;
    for (const MonthFigures& f :
         {index.figures(book, 1995, 1, 3), edited.monthFigures(1995, 1, 3)}) {
        EXPECT_EQ(f.Payments, expected);
        EXPECT_EQ(f.Purchases, expected);
        EXPECT_EQ(f.Advances, expected);
    }

    const GridView view = overview(book, index, 1995, 3);
    ASSERT_EQ(view.Rows.size(), 1u);
    const Text cell = c.sum ? formatNumber(raw(*c.sum), "##,##0.00") : Text("overflow");
    for (const std::size_t column : {1u, 2u, 3u})
        EXPECT_EQ(view.Rows[0][column], cell) << column;
    EXPECT_EQ(view.Totals[1], c.sum ? plainDecimal(raw(*c.sum).rounded(2)) : Text("overflow"));
}

INSTANTIATE_TEST_SUITE_P(
    Figures, MonthSum,
    testing::Values(SumCase{"justUnderTheLimit", {Max - 10, 9}, Max - 1},
                    SumCase{"exactlyAtTheLimit", {Max - 10, 10}, Max},
                    SumCase{"onePastTheLimit", {Max - 10, 11}, std::nullopt},
                    SumCase{"oneAmountAtTheLimit", {Max}, Max},
                    SumCase{"twoAmountsAtTheLimit", {Max, Max}, std::nullopt},
                    SumCase{"pastTheLimitAndBack", {Max, 1, -1}, Max},
                    SumCase{"bothEndsAndSmallOnes",
                            {Max - 5, 100000, Min + 5, 20000, -10000},
                            109999}, // Max + Min is -1
                    SumCase{"justAboveTheNegativeLimit", {Min + 10, -9}, Min + 1},
                    SumCase{"exactlyAtTheNegativeLimit", {Min + 10, -10}, Min},
                    SumCase{"onePastTheNegativeLimit", {Min + 10, -11}, std::nullopt},
                    SumCase{"oneAmountAtTheNegativeLimit", {Min}, Min},
                    SumCase{"bothLimits", {Max, Min}, -1}),
    [](const testing::TestParamInfo<SumCase>& row) { return row.param.name; });

// A removal or a replacement takes the record out of an exact sum: the
// figure comes back from overflow as soon as the rest fits.
TEST(MonthSum, EditsBringAnOverflowedSumBack)
{
    OpenBook open;
    open.addCard({}, {});
    open.addPayment({raw(Max), "", "", March, ""});
    open.addPayment({raw(Max), "", "", March, ""});
    EXPECT_TRUE(open.monthFigures(1995, 1, 3).Payments.overflowed());
    ASSERT_TRUE(open.replacePayment(2, {units(-1), "", "", March, ""}));
    EXPECT_EQ(open.monthFigures(1995, 1, 3).Payments, Figure(raw(Max) - units(1)));
    open.addPayment({raw(Max), "", "", March, ""});
    EXPECT_TRUE(open.monthFigures(1995, 1, 3).Payments.overflowed());
    ASSERT_TRUE(open.removePayment(1));
    EXPECT_EQ(open.monthFigures(1995, 1, 3).Payments, Figure(raw(Max) - units(1)));
}

// --- Credit available ------------------------------------------------------

struct CreditCase {
    const char* name;
    std::int64_t limit;
    std::int64_t balance;
    std::optional<std::int64_t> available;
};

class CreditAvailable : public testing::TestWithParam<CreditCase> {};

TEST_P(CreditAvailable, IsTheExactDifferenceOrOverflows)
{
    const CreditCase& c = GetParam();
    CardBook book;
    book.Cards.append().CreditLimit = raw(c.limit);
    book.Balances.append({Currency(), raw(c.balance), March});
    FigureIndex index;
    EXPECT_EQ(index.figures(book, 1995, 1, 3).CreditAvailable,
              c.available ? Figure(raw(*c.available)) : Figure::overflow());
    const GridView view = overview(book, index, 1995, 3);
    EXPECT_EQ(view.Rows[0][6],
              c.available ? formatNumber(raw(*c.available), "##,##0.00") : Text("overflow"));
    if (!c.available) {
        EXPECT_EQ(view.Totals[6], "overflow");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Figures, CreditAvailable,
    testing::Values(CreditCase{"limitAtTheLimit", Max, 0, Max},
                    CreditCase{"justFits", Max - 1, -1, Max},
                    CreditCase{"pastTheLimit", Max, -1, std::nullopt},
                    CreditCase{"negativeLimitAtTheLimit", Min, 0, Min},
                    CreditCase{"pastTheNegativeLimit", Min, 1, std::nullopt},
                    CreditCase{"balanceAtTheNegativeLimit", 0, Min, std::nullopt},
                    CreditCase{"balanceAtTheLimit", 0, Max, -Max}),
    [](const testing::TestParamInfo<CreditCase>& row) { return row.param.name; });

// --- Totals rows -----------------------------------------------------------

// Payments of three cards in March 1995, one cell each.
struct TotalCase {
    const char* name;
    std::vector<std::vector<std::int64_t>> payments; // per card, ten-thousandths
    std::vector<Text> cells;
    Text total;
};

class TotalOfCells : public testing::TestWithParam<TotalCase> {};

TEST_P(TotalOfCells, OverflowsOverAnOverflowedCellOrPastTheLimit)
{
    const TotalCase& c = GetParam();
    CardBook book;
    for (std::size_t n = 0; n < c.payments.size(); ++n) {
        book.Cards.append().CreditLimit = units(1);
        const int card = int(n) + 1;
        for (const std::int64_t amount : c.payments[n])
            book.Payments.append({raw(amount), "", "", monthKey(1995, card, 3), ""});
    }
    FigureIndex index;
    const GridView view = overview(book, index, 1995, 3);
    ASSERT_EQ(view.Rows.size(), c.cells.size());
    for (std::size_t n = 0; n < c.cells.size(); ++n)
        EXPECT_EQ(view.Rows[n][1], c.cells[n]) << n;
    EXPECT_EQ(view.Totals[1], c.total);
    EXPECT_EQ(view.Totals[2], "0");

    // The same card's months in the yearly table: one row per month.
    CardBook year;
    year.Cards.append();
    for (std::size_t n = 0; n < c.payments.size(); ++n)
        for (const std::int64_t amount : c.payments[n])
            year.Payments.append({raw(amount), "", "", monthKey(1995, 1, int(n) + 1), ""});
    const GridView table = yearTable(year, index, 1995, 1);
    for (std::size_t n = 0; n < c.cells.size(); ++n)
        EXPECT_EQ(table.Rows[n][1], c.cells[n]) << n;
    EXPECT_EQ(table.Totals[1], c.total);
}

constexpr std::int64_t Half = 4611686018427387000; // about Max / 2, whole cents

INSTANTIATE_TEST_SUITE_P(
    Views, TotalOfCells,
    testing::Values(
        TotalCase{"ordinaryCells", {{10000}, {25000}, {-5000}}, {"1.00", "2.50", "-0.50"}, "3"},
        TotalCase{"oneOverflowedCell",
                  {{Max, Max}, {10000}, {-10000}},
                  {"overflow", "1.00", "-1.00"},
                  "overflow"},
        TotalCase{"anOverflowedNegativeCell",
                  {{10000}, {Min, -1}, {10000}},
                  {"1.00", "overflow", "1.00"},
                  "overflow"},
        TotalCase{"ordinaryCellsWhoseTotalIsPastTheLimit",
                  {{Half}, {Half}, {Half}},
                  {"461,168,601,842,738.70", "461,168,601,842,738.70", "461,168,601,842,738.70"},
                  "overflow"},
        TotalCase{"ordinaryCellsWhoseTotalFits",
                  {{Half}, {Half}, {-Half}},
                  {"461,168,601,842,738.70", "461,168,601,842,738.70", "-461,168,601,842,738.70"},
                  "461168601842738.7"}),
    [](const testing::TestParamInfo<TotalCase>& row) { return row.param.name; });

// --- Household views and the chart -----------------------------------------

// A card whose payments of March overflowed, and one with a balance so large
// that the household's balances overflow.
CardBook overflowingBook()
{
    CardBook book;
    CardRecord first;
    first.CardKind = KindStore;
    first.Institution = "Huge";
    first.CreditLimit = raw(Max);
    book.Cards.append(first);
    CardRecord second = first;
    second.Institution = "Large";
    book.Cards.append(second);
    book.Payments.append({raw(Max), "", "", March, ""});
    book.Payments.append({raw(Max), "", "", March, ""});
    book.Balances.append({Currency(), raw(Max - 10000), monthKey(1995, 1, 2)});
    book.Balances.append({Currency(), raw(Max - 10000), monthKey(1995, 1, 3)});
    book.Balances.append({Currency(), raw(Max - 10000), monthKey(1995, 2, 3)});
    return book;
}

TEST(OverflowedFigures, CreditUseShowsNoShareOfAnOverflowedSum)
{
    const CardBook book = overflowingBook();
    FigureIndex index;
    const HouseholdView view = creditUse(book, index, 1995, 3);
    ASSERT_EQ(view.Rows.size(), 2u);
    // Each card on its own is ordinary: a balance just under its limit.
    EXPECT_EQ(view.Rows[0].Cells[3], "1.00");
    EXPECT_EQ(view.Rows[0].Cells[4], "100.0 %");
    ASSERT_TRUE(view.Total);
    EXPECT_EQ(view.Total->Cells[1], "overflow");
    EXPECT_EQ(view.Total->Cells[2], "overflow");
    EXPECT_EQ(view.Total->Cells[4], "overflow");
    EXPECT_EQ(view.Total->Bar, -1);
    EXPECT_EQ(view.Total->Mark, RowMark::None);
    EXPECT_EQ(view.Summary,
              "The household's sums overflow: the book holds amounts too large to add up.");
}

TEST(OverflowedFigures, StatementCheckShowsOverflowAndNoMatch)
{
    const CardBook book = overflowingBook();
    FigureIndex index;
    const HouseholdView view = statementCheck(book, index, 1, 1995);
    const HouseholdRow& march = view.Rows[2];
    EXPECT_EQ(march.Cells[5], "overflow"); // payments
    EXPECT_EQ(march.Cells[6], "overflow"); // expected balance
    EXPECT_EQ(march.Cells[8], "overflow"); // difference
    EXPECT_EQ(march.Cells[9], "mismatch"); // no amount to match
    // April starts again from March's balance as entered.
    EXPECT_EQ(view.Rows[3].Cells[1], formatNumber(raw(Max - 10000), "##,##0.00"));
    EXPECT_EQ(march.Mark, RowMark::Alert);
}

TEST(OverflowedFigures, TheChartDrawsNoBarForAnOverflowedMonth)
{
    const CardBook book = overflowingBook();
    FigureIndex index;
    const auto months = yearChart(book, index, 1995, 1);
    EXPECT_TRUE(months[2].Payments.overflowed());
    EXPECT_FALSE(months[2].Purchases.overflowed());
    EXPECT_FALSE(months[1].Payments.overflowed());
}

} // namespace
