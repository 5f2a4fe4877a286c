#include "book/records/ansi.h"
#include "book/records/cardbook.h"
#include "tools/samplebook.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace varnet;

TEST(MonthKey, BuildsYearCardMonth)
{
    EXPECT_EQ(monthKey(1995, 1, 3), "199500103");
    EXPECT_EQ(monthKey(1996, 12, 12), "199601212");
    EXPECT_EQ(monthKey(1995, 7, 7), "199500707");
    EXPECT_EQ(monthKey(1995, 123, 10), "199512310");
    EXPECT_EQ(monthKey(1995, 1234, 1), "1995123401");
}

TEST(MonthKey, CardOfKeyReadsTheWholeCardNumber)
{
    EXPECT_EQ(cardOfKey("199500103"), 1);
    EXPECT_EQ(cardOfKey("199512310"), 123);
    EXPECT_EQ(cardOfKey(monthKey(1995, 1000, 3)), 1000);
    EXPECT_EQ(cardOfKey(""), 0);
    EXPECT_EQ(cardOfKey("1995x0103"), 0);
}

TEST(MonthKey, ReadMonthKeyReadsExactlyTheKeysMonthKeyBuilds)
{
    for (const int year : {1000, 1995, 9999})
        for (const int card : {0, 1, 99, 999, 1000, 1234, 32767, 999999999})
            for (const int month : {0, 1, 12, 99}) {
                const std::optional<MonthKeyParts> parts =
                    readMonthKey(monthKey(year, card, month));
                ASSERT_TRUE(parts) << monthKey(year, card, month);
                EXPECT_EQ(*parts, (MonthKeyParts{year, card, month}));
            }
    for (const Text& key : oddKeys(1995))
        EXPECT_FALSE(readMonthKey(key)) << key;
    for (const char* key :
         {"19950103", "0995000103", "1995000103", "-19500103", "1995-0103", "19951234567890103"})
        EXPECT_FALSE(readMonthKey(key)) << key;
}

TEST(NamingTables, KindsAndMonths)
{
    EXPECT_EQ(cardKindName(0), "Visa");
    EXPECT_EQ(cardKindName(1), "MC");
    EXPECT_EQ(cardKindName(2), "Discover");
    EXPECT_EQ(cardKindName(3), "American Express");
    EXPECT_EQ(cardKindName(4), "");
    EXPECT_EQ(cardKindName(9), "");
    EXPECT_EQ(cardKindName(-1), "");
    EXPECT_EQ(monthName(1), "January");
    EXPECT_EQ(monthName(12), "December");
    EXPECT_EQ(monthName(0), "");
    EXPECT_EQ(monthName(13), "");
}

TEST(CardLabel, DependsOnTheKind)
{
    CardRecord card;
    card.Institution = "First Bank  ";
    card.CardKind = KindVisa;
    EXPECT_EQ(cardLabel(card, "  "), "First Bank  Visa");
    EXPECT_EQ(cardLabel(card, " - "), "First Bank - Visa");
    card.CardKind = KindMasterCard;
    EXPECT_EQ(cardLabel(card, "     "), "First Bank     MC");
    card.CardKind = KindDiscover;
    EXPECT_EQ(cardLabel(card, "  "), "Discover");
    EXPECT_EQ(cardFullLabel(card, "  "), "First Bank  Discover");
    card.CardKind = KindAmericanExpress;
    EXPECT_EQ(cardLabel(card, "  "), "American Express");
    card.CardKind = KindStore;
    EXPECT_EQ(cardLabel(card, "  "), "First Bank");
    EXPECT_EQ(cardFullLabel(card, "  "), "First Bank  ");
}

TEST(Texts, RightTrimKeepsLeadingBlanks)
{
    EXPECT_EQ(rightTrimmed("  abc  "), "  abc");
    EXPECT_EQ(rightTrimmed("    "), "");
    EXPECT_EQ(rightTrimmed(""), "");
}

TEST(Table, IsDenseAndOneBased)
{
    Table<PaymentRecord> payments;
    EXPECT_EQ(payments.count(), 0);
    payments.append().Key = "a";
    payments.append().Key = "b";
    payments.append().Key = "c";
    EXPECT_EQ(payments.at(1).Key, "a");
    EXPECT_TRUE(payments.at(3).Amount.isZero());
    payments.removeAt(2);
    ASSERT_EQ(payments.count(), 2);
    EXPECT_EQ(payments.at(2).Key, "c");
    EXPECT_FALSE(payments.contains(0));
    EXPECT_FALSE(payments.contains(3));
    payments.clear();
    EXPECT_TRUE(payments.isEmpty());
}

// One pass that edits some records and removes others keeps the rest in their
// order, with their edits; removing the first, the last, or a run works.
TEST(Table, EditOrRemoveEachKeepsTheOrder)
{
    Table<PaymentRecord> payments;
    for (const char* key : {"x1", "a", "x2", "x3", "b", "c", "x4"})
        payments.append().Key = key;
    payments.editOrRemoveEach([](PaymentRecord& payment) {
        if (payment.Key.front() == 'x')
            return true;
        payment.Key = payment.Key + "'";
        return false;
    });
    std::vector<Text> keys;
    for (const PaymentRecord& payment : payments)
        keys.push_back(payment.Key);
    EXPECT_EQ(keys, (std::vector<Text>{"a'", "b'", "c'"}));

    payments.editOrRemoveEach([](PaymentRecord&) { return true; });
    EXPECT_TRUE(payments.isEmpty());
}

TEST(Ansi, EveryByteSurvivesTheRoundTrip)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(toAnsi(fromAnsi(all)), all);
}

TEST(Ansi, MapsTheWindowsCharacters)
{
    EXPECT_EQ(fromAnsi("\x80"), QString(QChar(0x20AC)));
    EXPECT_EQ(fromAnsi("caf\xe9"), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(toAnsi(u"\u20ac 5"), "\x80 5");
    EXPECT_EQ(toAnsi(u"\u4e2d"), "?");
    EXPECT_EQ(toAnsi(u"\U0001F600"), "?");
}
