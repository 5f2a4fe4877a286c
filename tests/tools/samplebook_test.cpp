#include "tools/samplebook.h"

#include <gtest/gtest.h>

#include <string>

using namespace varnet;

namespace {

// Keys "yyyyCCCmm" and dates "mm/dd/yy" of one record agree on year and month.
void expectKeyMatchesDate(const Text& key, const Text& date)
{
    // Another length must stop the helper here, since the fixed positions below would reach past a
    // short date. ASSERT_EQ leaves only this helper; the calling loop goes on.
    ASSERT_EQ(date.size(), 8u) << date;
    EXPECT_EQ(date[2], '/');
    EXPECT_EQ(date[5], '/');
    // Key "199500203" fits date "03/17/95": both give year 95 here and month 03 below.
    EXPECT_EQ(key.substr(2, 2), date.substr(6, 2)) << key << " " << date;
    EXPECT_EQ(key.substr(7, 2), date.substr(0, 2)) << key << " " << date;
}

void expectDescription(const Text& text)
{
    EXPECT_GE(text.size(), 8u) << text;
    EXPECT_LE(text.size(), 20u) << text;
}

} // namespace

TEST(SampleBook, IsTheSameForTheSameSeed)
{
    EXPECT_EQ(generateSampleBook(4, 2, 300, 9, 1995), generateSampleBook(4, 2, 300, 9, 1995));
    EXPECT_NE(generateSampleBook(4, 2, 300, 9, 1995), generateSampleBook(4, 2, 300, 10, 1995));
}

TEST(SampleBook, FillsEveryFieldOfEveryRecord)
{
    const CardBook book = generateSampleBook(4, 2, 2000, 3, 1995);
    ASSERT_EQ(book.Cards.count(), 4);
    EXPECT_EQ(book.Payments.count() + book.Purchases.count() + book.Advances.count(), 2000);
    EXPECT_GT(book.Payments.count(), 300);
    EXPECT_GT(book.Purchases.count(), 1000);
    EXPECT_GT(book.Advances.count(), 150);

    for (const CardRecord& card : book.Cards) {
        EXPECT_GT(card.CreditLimit.raw(), 0);
        EXPECT_GT(card.InterestRate.raw(), 0);
        EXPECT_GE(card.PaymentDueDay, 1);
        EXPECT_LE(card.PaymentDueDay, 28);
        for (const SharedText* text :
             {&card.AccountNumber, &card.Institution, &card.Address, &card.City, &card.State,
              &card.Zip, &card.InfoPhone, &card.LostPhone, &card.MemberSince, &card.ExpirationDate})
            EXPECT_FALSE(text->empty());
    }
    for (const PaymentRecord& payment : book.Payments) {
        EXPECT_GT(payment.Amount.raw(), 0);
        expectDescription(payment.Method);
        expectDescription(payment.Place);
        expectKeyMatchesDate(payment.Key, payment.EntryDate);
    }
    for (const PurchaseRecord& purchase : book.Purchases) {
        EXPECT_GT(purchase.Amount.raw(), 0);
        expectDescription(purchase.Item);
        expectDescription(purchase.Place);
        expectKeyMatchesDate(purchase.Key, purchase.EntryDate);
    }
    for (const AdvanceRecord& advance : book.Advances) {
        EXPECT_GT(advance.Amount.raw(), 0);
        expectDescription(advance.Place);
        expectKeyMatchesDate(advance.Key, advance.EntryDate);
    }
}

TEST(SampleBook, HasOneBalanceRecordPerCardAndMonth)
{
    const CardBook book = generateSampleBook(3, 2, 10, 1, 1995);
    ASSERT_EQ(book.Balances.count(), 3 * 24);
    // Cards vary fastest: January 1995 fills records 1 to 3, and card 3's December 1996 is record
    // 72.
    EXPECT_EQ(book.Balances.at(1).Key, monthKey(1995, 1, 1));
    EXPECT_EQ(book.Balances.at(3).Key, monthKey(1995, 3, 1));
    EXPECT_EQ(book.Balances.at(72).Key, monthKey(1996, 3, 12));

    // Card n's balance records are the n-th of every month.
    for (int i = 1; i <= book.Balances.count(); ++i) {
        // Table positions count from 1, so records 1, 2, 3, 4 belong to cards 1, 2, 3, 1.
        const Currency limit = book.Cards.at((i - 1) % 3 + 1).CreditLimit;
        EXPECT_GE(book.Balances.at(i).Balance.raw(), 0) << i;
        EXPECT_LE(book.Balances.at(i).Balance.raw(), limit.raw()) << i;
    }

    const CardBook noCards = generateSampleBook(0, 2, 10, 1, 1995);
    // Even with ten transactions requested, no card means no records of any kind.
    EXPECT_EQ(noCards, CardBook());
}
