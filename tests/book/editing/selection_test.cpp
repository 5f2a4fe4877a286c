// The main window's choice of view, card, month and year, without widgets: which
// choices redraw, which are refused, and where a refusal returns to.

#include "book/editing/selection.h"

#include <gtest/gtest.h>

namespace varnet {
namespace {

using Response = Selection::Response;

const QDate June15(2026, 6, 15);

// Drawn on card 2 in March 2026, current view `view`.
Selection drawnInMarch(ViewKind view)
{
    Selection selection(June15);
    selection.setView(view);
    selection.setCard(2);
    selection.setMonth(3);
    selection.recordDrawn(3);
    return selection;
}

TEST(SelectionTest, StartsOnTodaysMonthWithoutCard)
{
    const Selection selection(June15);
    EXPECT_EQ(selection.card(), 0);
    EXPECT_EQ(selection.month(), 6);
    EXPECT_EQ(selection.year(), 2026);
    EXPECT_EQ(selection.view(), ViewKind::Overview);
    EXPECT_EQ(selection.drawn(), selection.current());
    EXPECT_EQ(selection.key(), "202600006");
}

struct FutureCase {
    const char* name;
    int month;
    int year;
    QDate today;
    bool future;
};

class FutureMonthTest : public ::testing::TestWithParam<FutureCase> {};

TEST_P(FutureMonthTest, IsAMonthThatHasNotBegun)
{
    const FutureCase& c = GetParam();
    EXPECT_EQ(isFutureMonth(c.month, c.year, c.today), c.future);
}

INSTANTIATE_TEST_SUITE_P(
    Months, FutureMonthTest,
    ::testing::Values(FutureCase{"ThisMonth", 6, 2026, June15, false},
                      FutureCase{"LastMonth", 5, 2026, June15, false},
                      FutureCase{"NextMonth", 7, 2026, June15, true},
                      FutureCase{"DecemberOfThisYear", 12, 2026, June15, true},
                      FutureCase{"DecemberOfLastYear", 12, 2025, June15, false},
                      FutureCase{"JanuaryOfNextYear", 1, 2027, June15, true},
                      FutureCase{"DecemberOnNewYearsEve", 12, 2026, QDate(2026, 12, 31), false},
                      FutureCase{"JanuaryOnNewYearsDay", 1, 2027, QDate(2027, 1, 1), false},
                      FutureCase{"FebruaryOnNewYearsDay", 2, 2027, QDate(2027, 1, 1), true}),
    [](const ::testing::TestParamInfo<FutureCase>& row) { return std::string(row.param.name); });

struct MonthCase {
    const char* name;
    ViewKind view;
    int month;
    int year;
    Response response;
};

class SelectionMonthTest : public ::testing::TestWithParam<MonthCase> {};

TEST_P(SelectionMonthTest, AnswersAMonthChoice)
{
    const MonthCase& c = GetParam();
    Selection selection = drawnInMarch(c.view);
    EXPECT_EQ(selection.chooseMonth(c.month, c.year, June15), c.response);
    // The choice is taken as current until the window puts the list back.
    EXPECT_EQ(selection.month(), c.month);
    EXPECT_EQ(selection.year(), c.year);
    if (c.response != Response::Redraw) {
        selection.monthBack();
        EXPECT_EQ(selection.month(), 3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Choices, SelectionMonthTest,
    ::testing::Values(
        MonthCase{"PastMonthOfTheOverview", ViewKind::Overview, 5, 2026, Response::Redraw},
        MonthCase{"ThisMonth", ViewKind::PaymentDetails, 6, 2026, Response::Redraw},
        MonthCase{"NextMonth", ViewKind::Overview, 7, 2026, Response::FutureMonth},
        MonthCase{"DecemberOfThisYear", ViewKind::AdvanceDetails, 12, 2026, Response::FutureMonth},
        MonthCase{"SameMonthOfLastYear", ViewKind::Overview, 7, 2025, Response::Redraw},
        // The views without a month jump back before any date is looked at.
        MonthCase{"InTheYearlyTable", ViewKind::YearTable, 4, 2026, Response::ListBack},
        MonthCase{"FutureInTheCardData", ViewKind::CardDetails, 9, 2026, Response::ListBack}),
    [](const ::testing::TestParamInfo<MonthCase>& row) { return std::string(row.param.name); });

TEST(SelectionTest, RefusesThisYearWhenItsMonthIsStillToCome)
{
    Selection selection(June15);
    selection.setYear(2025);
    selection.setMonth(8);
    selection.recordDrawn(0);
    EXPECT_EQ(selection.chooseYear(8, 2026, June15), Response::FutureMonth);
    selection.yearBack();
    EXPECT_EQ(selection.year(), 2025);
    EXPECT_EQ(selection.chooseYear(8, 2024, June15), Response::Redraw);
    // The card data shows no month, but the year is still checked.
    selection.setView(ViewKind::CardDetails);
    EXPECT_EQ(selection.chooseYear(5, 2026, June15), Response::Redraw);
}

TEST(SelectionTest, CardChoiceRedrawsOnlyTheViewsOfOneCard)
{
    for (const ViewKind view : {ViewKind::Overview, ViewKind::CardDetails}) {
        Selection selection = drawnInMarch(view);
        EXPECT_EQ(selection.chooseCard(3), Response::Keep);
        // Taken for the next view or command, but not drawn.
        EXPECT_EQ(selection.card(), 3);
        EXPECT_EQ(selection.drawn().card, 2);
    }
    for (const ViewKind view : {ViewKind::YearTable, ViewKind::PaymentDetails,
                                ViewKind::PurchaseDetails, ViewKind::AdvanceDetails}) {
        Selection selection = drawnInMarch(view);
        EXPECT_EQ(selection.chooseCard(1), Response::Redraw);
    }
}

TEST(SelectionTest, RollBackReturnsToTheDrawnCardMonthAndYear)
{
    Selection selection = drawnInMarch(ViewKind::Overview);
    selection.setView(ViewKind::PurchaseDetails);
    selection.setCard(3);
    selection.setMonth(1);
    selection.setYear(2024);
    selection.rollBack();
    EXPECT_EQ(selection.card(), 2);
    EXPECT_EQ(selection.month(), 3);
    EXPECT_EQ(selection.year(), 2026);
    // The view stays as chosen: the window names the drawn one itself.
    EXPECT_EQ(selection.view(), ViewKind::PurchaseDetails);
}

TEST(SelectionTest, RecordsOnlyACardThatExists)
{
    Selection selection(June15);
    selection.setCard(0);
    selection.recordDrawn(4);
    EXPECT_EQ(selection.drawn().card, 1);
    selection.setCard(7);
    selection.recordDrawn(4);
    EXPECT_EQ(selection.drawn().card, 1);
    selection.recordDrawn(0);
    EXPECT_EQ(selection.drawn().card, 0);
}

TEST(SelectionTest, ClampsCardsBeyondTheBook)
{
    Selection selection = drawnInMarch(ViewKind::Overview);
    selection.setCard(3);
    selection.clampCard(1);
    EXPECT_EQ(selection.card(), 1);
    EXPECT_EQ(selection.drawn().card, 1);
    selection.clampCard(0);
    EXPECT_EQ(selection.card(), 0);
    EXPECT_EQ(selection.drawn().card, 0);
}

} // namespace
} // namespace varnet
