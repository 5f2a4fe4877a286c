#include "book/figures/views.h"
#include "book/figures/yearchart.h"
#include "book/records/cardbook.h"
#include "book/records/format.h"
#include "tests/support/cents.h"

#include <gtest/gtest.h>

using namespace varnet;
using varnet::testing::cents;

namespace {

// Card 2 in 2025: sums that round, two statements of one month, a statement
// of zeros, and records of the same months of card 1 and of 2024 around them.
CardBook chartBook()
{
    CardBook book;
    for (const char* institution : {"First Bank", "Greenwood Trust"}) {
        CardRecord card;
        card.CardKind = KindVisa;
        card.Institution = institution;
        card.CreditLimit = cents(500000);
        book.Cards.append(card);
    }
    const Text march = monthKey(2025, 2, 3);
    book.Payments.append({Currency::fromRaw(10040), "Check", "Mail", march, "03/02/25"});
    book.Payments.append({Currency::fromRaw(10040), "Check", "Mail", march, "03/09/25"});
    book.Payments.append({cents(99999), "Check", "Mail", monthKey(2025, 1, 3), "03/02/25"});
    book.Purchases.append({cents(123456), "Sofa", "Store", march, "03/04/25"});
    book.Purchases.append({cents(4500), "Lamp", "Store", monthKey(2025, 2, 12), "12/01/25"});
    book.Advances.append({cents(-2000), "ATM", monthKey(2025, 2, 7), "07/07/25"});
    book.Advances.append({cents(5000), "ATM", monthKey(2024, 2, 7), "07/07/24"});

    book.Balances.append({cents(0), cents(70000), monthKey(2025, 1, 3)});
    book.Balances.append({cents(1200), cents(150000), march});
    book.Balances.append({cents(1300), cents(999999), march}); // the second of its key
    book.Balances.append({cents(0), cents(0), monthKey(2025, 2, 7)});
    book.Balances.append({cents(0), cents(-2500), monthKey(2025, 2, 12)});
    book.Balances.append({cents(0), cents(88800), monthKey(2024, 2, 5)});
    return book;
}

TEST(YearChart, BarsAreTheYearlyTablesFiguresAndTheLineTheFirstStatements)
{
    const CardBook book = chartBook();
    FigureIndex index;
    const auto months = yearChart(book, index, 2025, 2);

    const GridView table = yearTable(book, index, 2025, 2);
    for (std::size_t m = 0; m < 12; ++m) {
        SCOPED_TRACE(m + 1);
        // Every bar reads back as the cell the yearly table shows.
        EXPECT_EQ(formatNumber(months[m].Payments, "##,##0.00"), table.Rows[m][1]);
        EXPECT_EQ(formatNumber(months[m].Purchases, "##,##0.00"), table.Rows[m][2]);
        EXPECT_EQ(formatNumber(months[m].Advances, "##,##0.00"), table.Rows[m][3]);
    }
    // Two payments of 1.004 show as their sum rounded, 2.01.
    EXPECT_EQ(months[2].Payments, cents(201));
    EXPECT_EQ(months[2].Purchases, cents(123456));
    EXPECT_EQ(months[6].Advances, cents(-2000));

    const std::array<std::optional<Currency>, 12> balances = {
        std::nullopt, std::nullopt, cents(150000), std::nullopt, std::nullopt, std::nullopt,
        cents(0),     std::nullopt, std::nullopt,  std::nullopt, std::nullopt, cents(-2500)};
    for (std::size_t m = 0; m < 12; ++m)
        EXPECT_EQ(months[m].Balance, balances[m]) << "month " << m + 1;
}

TEST(YearChart, ACardOutsideTheBookHasNothingToDraw)
{
    const CardBook book = chartBook();
    FigureIndex index;
    for (const int card : {0, 3, -1})
        for (const ChartMonth& month : yearChart(book, index, 2025, card))
            EXPECT_EQ(month, ChartMonth{}) << "card " << card;
}

} // namespace
