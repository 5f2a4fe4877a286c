// The book file's limits at their edges. A count is a tagged value (tag 2
// holds up to 32767, tag 3 more), a text's length too, but the balance count
// is a plain 16-bit Integer. Each book below is either saved and read back
// exactly, a second save giving the same bytes, or refused before anything is
// written, its file and backup left as they were, with a reason to act on.

#include "book/editing/openbook.h"
#include "book/figures/figures.h"
#include "book/figures/household.h"
#include "book/figures/views.h"
#include "book/file/bookfile.h"
#include "book/file/bookio.h"
#include "book/records/cardbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

using namespace varnet;

namespace {

constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();

const Text March = monthKey(1995, 1, 3);

Currency raw(std::int64_t tenThousandths) { return Currency::fromRaw(tenThousandths); }

// `length` bytes of every value a byte can take, NUL and 0xFF among them, so
// that nothing on the way may treat a text as a C string or as signed.
Text bytesOfLength(std::size_t length, char first)
{
    Text text(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(static_cast<unsigned char>(first) + i * 7);
    return text;
}

CardBook cards(int count)
{
    CardBook book;
    book.Cards.reserve(count);
    for (int n = 1; n <= count; ++n) {
        CardRecord& card = book.Cards.append();
        card.Institution = "Bank " + std::to_string(n);
        card.CreditLimit = Currency::fromUnits(n);
    }
    return book;
}

template <typename Record>
void fill(Table<Record>& table, int count)
{
    table.reserve(count);
    for (int i = 0; i < count; ++i) {
        Record& record = table.append();
        record.Key = monthKey(1995, 1 + i % 3, 1 + i % 12);
        if constexpr (requires { record.Amount; })
            record.Amount = raw(i);
        else
            record.Balance = raw(i);
    }
}

template <typename Record>
CardBook records(int count)
{
    CardBook book = cards(3);
    if constexpr (std::is_same_v<Record, PaymentRecord>)
        fill(book.Payments, count);
    else if constexpr (std::is_same_v<Record, PurchaseRecord>)
        fill(book.Purchases, count);
    else if constexpr (std::is_same_v<Record, AdvanceRecord>)
        fill(book.Advances, count);
    else
        fill(book.Balances, count);
    return book;
}

// One record of each kind, every text of the kind `kind` `length` bytes long.
CardBook longTexts(const std::string& kind, std::size_t length)
{
    CardBook book = cards(1);
    book.Payments.append({raw(1), "Check", "Mail", March, "03/01/95"});
    book.Purchases.append({raw(2), "Shoes", "Mall", March, "03/02/95"});
    book.Advances.append({raw(3), "Bank", March, "03/03/95"});
    book.Balances.append({raw(4), raw(5), March});
    char first = 'a';
    const auto text = [&] { return bytesOfLength(length, first++); };
    if (kind == "card") {
        CardRecord& c = book.Cards.edit(1);
        for (SharedText* field :
             {&c.AccountNumber, &c.Institution, &c.Address, &c.City, &c.State, &c.Zip, &c.InfoPhone,
              &c.LostPhone, &c.MemberSince, &c.ExpirationDate})
            *field = text();
    } else if (kind == "payment") {
        PaymentRecord& p = book.Payments.edit(1);
        for (SharedText* field : {&p.Key, &p.Method, &p.Place, &p.EntryDate})
            *field = text();
    } else if (kind == "purchase") {
        PurchaseRecord& p = book.Purchases.edit(1);
        for (SharedText* field : {&p.Key, &p.Item, &p.Place, &p.EntryDate})
            *field = text();
    } else if (kind == "advance") {
        AdvanceRecord& a = book.Advances.edit(1);
        for (SharedText* field : {&a.Key, &a.Place, &a.EntryDate})
            *field = text();
    } else {
        book.Balances.edit(1).Key = text();
    }
    return book;
}

// Every amount of the book at `value`.
CardBook amountsAt(std::int64_t value)
{
    CardBook book = cards(1);
    CardRecord& card = book.Cards.edit(1);
    card.CreditLimit = raw(value);
    card.InterestRate = raw(value);
    book.Payments.append({raw(value), "", "", March, ""});
    book.Purchases.append({raw(value), "", "", March, ""});
    book.Advances.append({raw(value), "", March, ""});
    book.Balances.append({raw(value), raw(value), March});
    return book;
}

// `count` cards, the last with a payment and a balance record of March.
CardBook lastCardWithRecords(int count)
{
    CardBook book = cards(count);
    book.Payments.append({Currency::fromUnits(7), "", "", monthKey(1995, count, 3), ""});
    book.Balances.append({Currency(), Currency::fromUnits(70), monthKey(1995, count, 3)});
    return book;
}

struct LimitCase {
    const char* name;
    std::function<CardBook()> book;
    // Empty: saved and read back exactly. Otherwise the refusal's reason holds it.
    QString refusal;
    // What the book read back must also show.
    std::function<void(OpenBook&)> check;
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class BookLimits : public testing::TestWithParam<LimitCase> {
protected:
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    static QByteArray contents(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QStringList entries() const
    {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
};

// The tags of the four counts at the head of a file: 2 up to 32767, 3 above.
void expectCountTags(const QByteArray& bytes, const CardBook& book)
{
    qsizetype at = 0;
    for (const int count : {book.Cards.count(), book.Payments.count(), book.Purchases.count(),
                            book.Advances.count()}) {
        ASSERT_GE(bytes.size(), at + 6);
        const auto tag = qFromLittleEndian<quint16>(bytes.constData() + at);
        EXPECT_EQ(tag, count <= 32767 ? 2 : 3) << count;
        at += tag == 3 ? 6 : 4;
    }
}

TEST_P(BookLimits, AreSavedExactlyOrRefusedBeforeAnythingIsWritten)
{
    const LimitCase& c = GetParam();
    ASSERT_TRUE(m_dir.isValid());
    const QString file = path("LIMITS.VNT");
    ASSERT_TRUE(saveCardBook(cards(2), file).ok());
    ASSERT_TRUE(saveCardBook(cards(1), backupPath(file)).ok());
    const QByteArray oldFile = contents(file);
    const QByteArray oldBackup = contents(backupPath(file));
    const QStringList oldEntries = entries();

    const CardBook book = c.book();
    OpenBook open =
        OpenBook::withUnsavedChanges(book, encodeBookPath(file), "LIMITS.VNT", std::nullopt);
    const SaveReport saved = saveBookFile(open);

    if (!c.refusal.isEmpty()) {
        ASSERT_FALSE(saved.ok());
        EXPECT_TRUE(saved.error().contains(c.refusal)) << saved.error().toStdString();
        EXPECT_TRUE(open.changed());
        EXPECT_EQ(open.book(), book);
        EXPECT_EQ(contents(file), oldFile);
        EXPECT_EQ(contents(backupPath(file)), oldBackup);
        EXPECT_EQ(entries(), oldEntries);
        return;
    }

    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    EXPECT_FALSE(open.changed());
    const QByteArray bytes = contents(file);
    EXPECT_EQ(contents(backupPath(file)), oldFile);
    expectCountTags(bytes, book);

    Result<OpenBook> read = loadBookFile(file);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_TRUE(read.value().book() == book);
    // A second save of what was read gives the same bytes.
    Result<QByteArray> again = writeCardBook(read.value().book());
    ASSERT_TRUE(again.ok()) << again.error().toStdString();
    EXPECT_TRUE(again.value() == bytes);
    if (c.check)
        c.check(read.value());
}

INSTANTIATE_TEST_SUITE_P(
    Format, BookLimits,
    testing::Values(
        LimitCase{"cards32767", [] { return cards(32767); }, {}, {}},
        LimitCase{"cards32768", [] { return cards(32768); }, {}, {}},
        LimitCase{"payments32767", [] { return records<PaymentRecord>(32767); }, {}, {}},
        LimitCase{"payments32768", [] { return records<PaymentRecord>(32768); }, {}, {}},
        LimitCase{"purchases32767", [] { return records<PurchaseRecord>(32767); }, {}, {}},
        LimitCase{"purchases32768", [] { return records<PurchaseRecord>(32768); }, {}, {}},
        LimitCase{"advances32767", [] { return records<AdvanceRecord>(32767); }, {}, {}},
        LimitCase{"advances32768", [] { return records<AdvanceRecord>(32768); }, {}, {}},
        LimitCase{"balances32767", [] { return records<BalanceRecord>(32767); }, {}, {}},
        LimitCase{"balances32768",
                  [] { return records<BalanceRecord>(32768); },
                  QStringLiteral("a book file holds at most 32767 balance records (the interest "
                                 "and balance of a card's month), this book has 32768; deleting a "
                                 "card that is no longer needed removes its records"),
                  {}},
        LimitCase{"cardTexts32767", [] { return longTexts("card", 32767); }, {}, {}},
        LimitCase{"cardTexts32768", [] { return longTexts("card", 32768); }, {}, {}},
        LimitCase{"paymentTexts32767", [] { return longTexts("payment", 32767); }, {}, {}},
        LimitCase{"paymentTexts32768", [] { return longTexts("payment", 32768); }, {}, {}},
        LimitCase{"purchaseTexts32767", [] { return longTexts("purchase", 32767); }, {}, {}},
        LimitCase{"purchaseTexts32768", [] { return longTexts("purchase", 32768); }, {}, {}},
        LimitCase{"advanceTexts32767", [] { return longTexts("advance", 32767); }, {}, {}},
        LimitCase{"advanceTexts32768", [] { return longTexts("advance", 32768); }, {}, {}},
        LimitCase{"balanceKey32767", [] { return longTexts("balance", 32767); }, {}, {}},
        LimitCase{"balanceKey32768", [] { return longTexts("balance", 32768); }, {}, {}},
        LimitCase{"cards999",
                  [] { return lastCardWithRecords(999); },
                  {},
                  [](OpenBook& open) {
                      EXPECT_EQ(open.book().Payments.at(1).Key, "199599903");
                      EXPECT_EQ(open.monthFigures(1995, 999, 3).Payments,
                                Figure(Currency::fromUnits(7)));
                  }},
        LimitCase{"cards1000",
                  [] { return lastCardWithRecords(1000); },
                  {},
                  [](OpenBook& open) {
                      EXPECT_EQ(open.book().Payments.at(1).Key, "1995100003");
                      EXPECT_EQ(open.monthFigures(1995, 1000, 3).Payments,
                                Figure(Currency::fromUnits(7)));
                      EXPECT_TRUE(open.monthFigures(1995, 100, 3).Payments.isZero());
                  }},
        LimitCase{"amountsAtTheUpperLimit",
                  [] { return amountsAt(Max); },
                  {},
                  [](OpenBook& open) {
                      // One amount at the limit is an amount, not an overflow.
                      const MonthFigures f = open.monthFigures(1995, 1, 3);
                      EXPECT_EQ(f.Payments, Figure(raw(Max)));
                      EXPECT_EQ(f.CreditAvailable, Figure(Currency()));
                  }},
        LimitCase{"amountsAtTheLowerLimit",
                  [] { return amountsAt(Min); },
                  {},
                  [](OpenBook& open) {
                      EXPECT_EQ(open.monthFigures(1995, 1, 3).Advances, Figure(raw(Min)));
                  }},
        LimitCase{"aSumThatOverflows",
                  [] {
                      CardBook book = amountsAt(Max);
                      book.Payments.append({raw(1), "", "", March, ""});
                      return book;
                  },
                  {},
                  [](OpenBook& open) {
                      EXPECT_TRUE(open.monthFigures(1995, 1, 3).Payments.overflowed());
                      const GridView view = overview(open.book(), open.figureIndex(), 1995, 3);
                      EXPECT_EQ(view.Rows.at(0).at(1), "overflow");
                      EXPECT_EQ(view.Totals.at(1), "overflow");
                  }}),
    [](const testing::TestParamInfo<LimitCase>& row) { return std::string(row.param.name); });

// --- The 1000th card ---------------------------------------------------------

// A card above 999 has a four-digit card part in its keys. Its records are
// its own after a read, in every view, and follow it when a card before it
// goes (the key then takes three digits again) or go with it.
TEST(TheThousandthCard, KeepsItsRecordsInEveryViewAndThroughADeletion)
{
    CardBook book = lastCardWithRecords(1000);
    book.Purchases.append({Currency::fromUnits(3), "", "", monthKey(1995, 999, 3), ""});
    book.Payments.append({Currency::fromUnits(1), "", "", monthKey(1995, 100, 3), ""});
    Result<QByteArray> bytes = writeCardBook(book);
    ASSERT_TRUE(bytes.ok());
    Result<CardBook> read = readCardBook(bytes.value());
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    OpenBook open(std::move(read.value()), {}, {});

    const auto expectCard = [&open](int card, const char* payments, const char* purchases,
                                    const char* balance) {
        SCOPED_TRACE(card);
        const GridView all = overview(open.book(), open.figureIndex(), 1995, 3);
        ASSERT_EQ(all.Rows.size(), std::size_t(open.cardCount()));
        const auto& row = all.Rows[std::size_t(card - 1)];
        EXPECT_EQ(row[1], payments);
        EXPECT_EQ(row[2], purchases);
        EXPECT_EQ(row[5], balance);
        const GridView year = yearTable(open.book(), open.figureIndex(), 1995, card);
        EXPECT_EQ(year.Rows[2][1], payments);
        EXPECT_EQ(year.Rows[2][2], purchases);
        const GridView listed =
            buildView(open.book(), open.figureIndex(), ViewKind::PaymentDetails, 1995, 3, card);
        EXPECT_EQ(listed.Rows.size(), std::string_view(payments) == "0.00" ? 0u : 1u);
        const HouseholdView use = creditUse(open.book(), open.figureIndex(), 1995, 3);
        EXPECT_EQ(use.Rows[std::size_t(card - 1)].Cells[2], balance);
        const HouseholdView check = statementCheck(open.book(), open.figureIndex(), card, 1995);
        EXPECT_EQ(check.Rows[2].Cells[5], payments);
    };
    expectCard(1000, "7.00", "0.00", "70.00");
    expectCard(999, "0.00", "3.00", "0.00");
    expectCard(100, "1.00", "0.00", "0.00");

    ASSERT_TRUE(open.deleteCard(1));
    EXPECT_EQ(open.book().Payments.at(1).Key, "199599903");
    expectCard(999, "7.00", "0.00", "70.00");
    expectCard(998, "0.00", "3.00", "0.00");
    expectCard(99, "1.00", "0.00", "0.00");

    ASSERT_TRUE(open.deleteCard(999));
    EXPECT_EQ(open.book().Payments.count(), 1);
    EXPECT_EQ(open.book().Balances.count(), 0);
    expectCard(998, "0.00", "3.00", "0.00");
}

// --- The balance table, full ---------------------------------------------------

// The editing functions never make the 32768th balance record: a new month
// of a full book has none (its figures are zeros), a new card comes without
// the empty record it otherwise brings, and a deleted card's records make
// room again.
TEST(FullBalanceTable, TakesNoRecordBeyondWhatAFileHolds)
{
    CardBook book = cards(2);
    fill(book.Balances, MaxBalanceRecords);
    OpenBook open(std::move(book), {}, {});
    ASSERT_TRUE(open.balanceTableFull());
    const Text may = monthKey(1996, 1, 5);
    EXPECT_EQ(open.findOrCreateBalance(may), 0);
    EXPECT_EQ(open.findOrCreateBalance(monthKey(1995, 1, 1)), 1);
    EXPECT_EQ(open.addCard({}, {}), 3);
    EXPECT_EQ(open.book().Balances.count(), MaxBalanceRecords);
    EXPECT_TRUE(open.monthFigures(1996, 1, 5).Payments.isZero());
    EXPECT_TRUE(writeCardBook(open.book()).ok());

    ASSERT_TRUE(open.deleteCard(2)); // a third of the records are card 2's
    EXPECT_FALSE(open.balanceTableFull());
    const int made = open.findOrCreateBalance(may);
    EXPECT_EQ(made, open.book().Balances.count());
    EXPECT_EQ(open.book().Balances.at(made).Key, may);
}

} // namespace
