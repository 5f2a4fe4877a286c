// The monkey's checks must fail on the faults they are there to catch, or a
// clean run proves nothing: each case breaks one invariant of a sound book.

#include "tests/monkey/bookcheck.h"

#include "book/editing/openbook.h"
#include "tools/samplebook.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

namespace varnet::monkey {
namespace {

constexpr int FirstYear = 2020;

CardBook sample() { return generateSampleBook(3, 2, 200, 7, FirstYear); }

OpenBook opened(CardBook book) { return OpenBook(std::move(book), "HOUSE.VNT", "HOUSE.VNT"); }

TEST(BookCheck, ASoundBookPassesEveryCheck)
{
    OpenBook book = opened(sample());
    // A card's first balance record carries the empty key.
    book.addCard(AccountData{}, InstitutionData{});
    book.addPayment({Currency::fromUnits(5), "Check", "Bank", monthKey(2021, 4, 3), "03/01/21"});
    book.deleteCard(2);
    EXPECT_EQ(checkTables(book), QString());
    EXPECT_EQ(checkFigures(book, FirstYear, FirstYear + 1), QString());
    EXPECT_EQ(checkOverview(book, 2021, 3), QString());
    EXPECT_EQ(checkRoundTrip(book), QString());
}

struct Breakage {
    const char* name;
    std::function<void(CardBook&)> breakBook;
    const char* found; // a part of the fault's text
};

// The case's name in the test's output, rather than its bytes.
void PrintTo(const Breakage& breakage, std::ostream* out) { *out << breakage.name; }

class BrokenBook : public ::testing::TestWithParam<Breakage> {};

TEST_P(BrokenBook, IsFound)
{
    CardBook book = sample();
    GetParam().breakBook(book);
    const OpenBook open = opened(std::move(book));
    const QString fault = checkTables(open);
    EXPECT_TRUE(fault.contains(QString::fromLatin1(GetParam().found))) << qPrintable(fault);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BrokenBook,
    ::testing::Values(Breakage{"MissingCard",
                               [](CardBook& b) { b.Payments.edit(1).Key = monthKey(2020, 4, 1); },
                               "names card 4 of a book of 3"},
                      Breakage{"MonthThirteen",
                               [](CardBook& b) { b.Purchases.edit(2).Key = monthKey(2020, 1, 13); },
                               "names month 13"},
                      Breakage{"NotAKey", [](CardBook& b) { b.Advances.edit(1).Key = "2020x0103"; },
                               "is no month key"},
                      Breakage{"EmptyPaymentKey", [](CardBook& b) { b.Payments.edit(3).Key = {}; },
                               "is no month key"},
                      Breakage{"CardZero",
                               [](CardBook& b) { b.Balances.edit(1).Key = monthKey(2020, 0, 1); },
                               "names card 0"}),
    [](const ::testing::TestParamInfo<Breakage>& each) { return std::string(each.param.name); });

// Sums are exact: amounts that pass the end of the range on the way and come
// back make an ordinary figure, and only a sum beyond the range overflows.
TEST(BookCheck, SumsAtTheEndsOfTheRangeAreComparedExactly)
{
    const Currency top = Currency::fromRaw(std::numeric_limits<std::int64_t>::max());
    OpenBook book = opened(sample());
    const Text backAgain = monthKey(2021, 1, 5);
    for (const Currency amount : {top, top, -top})
        book.addPayment({amount, "Check", "Bank", backAgain, "05/01/21"});
    const Text beyond = monthKey(2021, 2, 5);
    for (const Currency amount : {top, Currency::fromUnits(1)})
        book.addPurchase({amount, "Goods", "Shop", beyond, "05/01/21"});
    ASSERT_EQ(book.monthFigures(2021, 1, 5).Payments, Figure(top));
    ASSERT_TRUE(book.monthFigures(2021, 2, 5).Purchases.overflowed());
    EXPECT_EQ(checkFigures(book, FirstYear, FirstYear + 1), QString());
    EXPECT_EQ(checkOverview(book, 2021, 5), QString());
}

TEST(BookCheck, AnEmptyBalanceKeyIsACardsFirstRecord)
{
    CardBook book = sample();
    book.Balances.edit(1).Key = {};
    EXPECT_EQ(checkTables(opened(std::move(book))), QString());
}

} // namespace
} // namespace varnet::monkey
