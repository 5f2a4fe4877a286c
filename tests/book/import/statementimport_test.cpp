// A statement's transactions on their way into the book: kinds, amounts,
// texts, refusals, duplicates, and what OK stores.

#include "book/editing/openbook.h"
#include "book/import/csvstatement.h"
#include "book/import/ofxstatement.h"
#include "book/import/qifstatement.h"
#include "book/import/statementimport.h"
#include "tests/support/cents.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace varnet;
using varnet::testing::cents;

namespace {

const QDate Today(2026, 6, 15);

StatementLine line(QDate date, std::int64_t amountCents, const char16_t* description,
                   StatementHint hint = StatementHint::None, const char16_t* memo = u"")
{
    StatementLine l;
    l.Date = date;
    l.Amount = cents(amountCents);
    l.Description = QString::fromUtf16(description);
    l.Memo = QString::fromUtf16(memo);
    l.Hint = hint;
    return l;
}

Statement statementOf(std::vector<StatementLine> lines)
{
    Statement s;
    s.Format = QStringLiteral("OFX");
    s.Lines = std::move(lines);
    return s;
}

// A book with two cards; card 2 has one purchase of May 3.
OpenBook householdBook()
{
    OpenBook book;
    AccountData visa;
    visa.AccountNumber = "4000 1234 5678 9010";
    book.addCard(visa, InstitutionData{"First Bank", "", "", "", "", "", ""});
    AccountData store;
    store.CardKind = KindStore;
    store.AccountNumber = "5500-0000-0000-4321";
    book.addCard(store, InstitutionData{"Juniper Ridge Bank", "", "", "", "", "", ""});
    book.addPurchase(PurchaseRecord{cents(4567), "Groceries", "Hollow Oak Grocers",
                                    monthKey(2026, 2, 5), "05/03/26"});
    book.markSaved();
    return book;
}

TEST(StatementImport, makesEntriesOfEachKind)
{
    OpenBook book = householdBook();
    StatementImport import(
        statementOf({
            line(QDate(2026, 5, 3), -4567, u"Hollow Oak Grocers", StatementHint::None, u"Food"),
            line(QDate(2026, 5, 20), 123450, u"Payment - thank you", StatementHint::Payment,
                 u"Online"),
            line(QDate(2026, 5, 12), -20000, u"Ferncliff ATM", StatementHint::CashAdvance, u"memo"),
            line(QDate(2026, 5, 12), -1000, u"Late fee", StatementHint::Fee),
            line(QDate(2026, 5, 25), 1999, u"  Caf\u00e9 Marigold refund  "),
        }),
        Today);
    import.setCard(book.book(), 1);

    struct Row {
        ImportKind kind;
        std::int64_t amountCents;
        Text first;
        Text place;
        Text date;
    };
    const std::vector<Row> expected = {
        {ImportKind::Purchase, 4567, "Food", "Hollow Oak Grocers", "05/03/26"},
        {ImportKind::Payment, 123450, "Online", "Payment - thank you", "05/20/26"},
        {ImportKind::Advance, 20000, "", "Ferncliff ATM", "05/12/26"},
        {ImportKind::Purchase, 1000, "", "Late fee", "05/12/26"},
        // A credit is a payment until the user says otherwise; the texts are
        // trimmed and in Windows-1252.
        {ImportKind::Payment, 1999, "", "Caf\xE9 Marigold refund", "05/25/26"},
    };
    ASSERT_EQ(import.rows().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const ImportRow& row = import.rows()[i];
        EXPECT_EQ(row.Kind, expected[i].kind);
        EXPECT_EQ(row.Amount, cents(expected[i].amountCents));
        EXPECT_EQ(row.First, expected[i].first);
        EXPECT_EQ(row.Place, expected[i].place);
        EXPECT_EQ(row.Date, expected[i].date);
        EXPECT_EQ(row.Key, monthKey(2026, 1, 5));
        EXPECT_EQ(row.Status, ImportStatus::New);
        EXPECT_TRUE(row.Taken);
    }

    // The refund made a purchase takes a negative amount; a charge made a
    // payment likewise.
    import.setKind(book.book(), 4, ImportKind::Purchase);
    EXPECT_EQ(import.rows()[4].Amount, cents(-1999));
    EXPECT_EQ(import.rows()[4].First, "");
    import.setKind(book.book(), 0, ImportKind::Payment);
    EXPECT_EQ(import.rows()[0].Amount, cents(-4567));
    EXPECT_EQ(import.rows()[0].First, "Food");
    import.setKind(book.book(), 0, ImportKind::Advance);
    EXPECT_EQ(import.rows()[0].Amount, cents(4567));
    EXPECT_EQ(import.rows()[0].First, "");
    EXPECT_FALSE(book.changed());
}

TEST(StatementImport, refusesWhatTheEntryDialogWould)
{
    OpenBook book = householdBook();
    const std::u16string tooLong(MaxEntryTextLength + 1, u'x');
    StatementImport import(statementOf({
                               line(Today, -100, u"today"),
                               line(Today.addDays(1), -100, u"tomorrow"),
                               line(Today, -3276750, u"too much"),
                               line(Today, 3276749, u"just enough"),
                               line(Today, -100, tooLong.c_str()),
                               // A statement that writes the year 26 as 0026.
                               line(QDate(26, 5, 3), -100, u"year 26"),
                           }),
                           Today);
    import.setCard(book.book(), 1);

    const std::vector<std::pair<ImportStatus, QString>> expected = {
        {ImportStatus::New, u"new"_qs},
        {ImportStatus::Refused, u"refused: date after today"_qs},
        {ImportStatus::Refused, u"refused: amount too large for an entry"_qs},
        {ImportStatus::New, u"new"_qs},
        {ImportStatus::Refused, u"refused: text over 32767 characters"_qs},
        {ImportStatus::Refused, u"refused: date before the year 1000"_qs},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(import.rows()[i].Status, expected[i].first);
        EXPECT_EQ(statusText(import.rows()[i]).toStdString(), expected[i].second.toStdString());
        EXPECT_EQ(import.rows()[i].Taken, expected[i].first == ImportStatus::New);
    }
    EXPECT_FALSE(import.setTaken(1, true));
    EXPECT_FALSE(import.rows()[1].Taken);
    EXPECT_EQ(import.storeInto(book), 2);
    EXPECT_EQ(book.book().Purchases.count(), 1 + 1);
    EXPECT_EQ(book.book().Payments.count(), 1);
}

// A second import of the same statement finds every row in the book; two
// equal purchases of one day are two rows, each answered by its own record.
TEST(StatementImport, findsTheRowsOfASecondImport)
{
    OpenBook book = householdBook();
    const Statement statement = statementOf({
        line(QDate(2026, 5, 4), -350, u"Coffee"),
        line(QDate(2026, 5, 4), -350, u"Coffee"),
        line(QDate(2026, 5, 20), 5000, u"Payment"),
        line(QDate(2026, 5, 21), -6000, u"ATM", StatementHint::CashAdvance),
    });

    StatementImport first(statement, Today);
    first.setCard(book.book(), 1);
    EXPECT_EQ(first.count(ImportStatus::New), 4);
    EXPECT_EQ(first.storeInto(book), 4);

    StatementImport second(statement, Today);
    second.setCard(book.book(), 1);
    EXPECT_EQ(second.count(ImportStatus::Duplicate), 4);
    EXPECT_EQ(second.takenCount(), 0);
    EXPECT_EQ(statusText(second.rows()[0]), u"already in the book");

    // On another card, or as another kind, the rows are new.
    second.setCard(book.book(), 2);
    EXPECT_EQ(second.count(ImportStatus::New), 4);
    second.setCard(book.book(), 1);
    second.setKind(book.book(), 2, ImportKind::Purchase);
    EXPECT_EQ(second.rows()[2].Status, ImportStatus::New);
    EXPECT_TRUE(second.rows()[2].Taken);

    // The user may take a duplicate in; the choice outlives other changes.
    EXPECT_TRUE(second.setTaken(0, true));
    second.setKind(book.book(), 3, ImportKind::Purchase);
    EXPECT_TRUE(second.rows()[0].Taken);
    // The coffee taken in, the payment and the advance made purchases.
    EXPECT_EQ(second.storeInto(book), 3);
    EXPECT_EQ(book.book().Purchases.count(), 1 + 2 + 3);
    EXPECT_EQ(book.book().Payments.count(), 1);
    EXPECT_EQ(book.book().Advances.count(), 1);

    // One coffee in the book marks one of the two rows.
    OpenBook other = householdBook();
    other.addPurchase(PurchaseRecord{cents(350), "", "Coffee", monthKey(2026, 1, 5), "05/04/26"});
    StatementImport third(statement, Today);
    third.setCard(other.book(), 1);
    EXPECT_EQ(third.rows()[0].Status, ImportStatus::Duplicate);
    EXPECT_EQ(third.rows()[1].Status, ImportStatus::New);
}

TEST(StatementImport, storesExactlyTheTakenRowsWithTheirKeys)
{
    OpenBook book = householdBook();
    StatementImport import(
        statementOf({
            line(QDate(2026, 4, 30), -4567, u"Hollow Oak Grocers"),
            line(QDate(2026, 5, 3), -4567, u"Hollow Oak Grocers"),
            line(QDate(2026, 5, 20), 123450, u"Payment"),
            line(QDate(2025, 12, 31), -20000, u"ATM", StatementHint::CashAdvance),
        }),
        Today);
    import.setCard(book.book(), 2);
    // The May 3 purchase is the book's own.
    EXPECT_EQ(import.rows()[1].Status, ImportStatus::Duplicate);
    EXPECT_TRUE(import.setTaken(2, false));

    EXPECT_EQ(import.storeInto(book), 2);
    EXPECT_TRUE(book.changed());
    ASSERT_EQ(book.book().Purchases.count(), 2);
    EXPECT_EQ(book.book().Purchases.at(2), (PurchaseRecord{cents(4567), "", "Hollow Oak Grocers",
                                                           monthKey(2026, 2, 4), "04/30/26"}));
    ASSERT_EQ(book.book().Advances.count(), 1);
    EXPECT_EQ(book.book().Advances.at(1),
              (AdvanceRecord{cents(20000), "ATM", monthKey(2025, 2, 12), "12/31/25"}));
    EXPECT_EQ(book.book().Payments.count(), 0);
    EXPECT_EQ(book.monthFigures(2026, 2, 4).Purchases, cents(4567));
}

TEST(StatementImport, storesNothingWithoutTheCard)
{
    OpenBook book = householdBook();
    StatementImport import(statementOf({line(QDate(2026, 5, 3), -100, u"x")}), Today);
    import.setCard(book.book(), 3);
    EXPECT_EQ(import.storeInto(book), 0);
    EXPECT_FALSE(book.changed());
}

struct AccountCase {
    const char* name;
    const char16_t* account;
    int card; // with the current card 1
};

class AccountMatch : public ::testing::TestWithParam<AccountCase> {};

TEST_P(AccountMatch, findsTheCard)
{
    const OpenBook book = householdBook();
    EXPECT_EQ(cardForAccount(book.book(), QString::fromUtf16(GetParam().account), 1),
              GetParam().card);
}

const AccountCase AccountCases[] = {
    {"allDigits", u"5500000000004321", 2},      {"otherSeparators", u"5500 0000 0000 4321", 2},
    {"maskedLastFour", u"XXXXXXXXXXXX4321", 2}, {"maskedWithStars", u"****9010", 1},
    {"otherNumber", u"5500000000009999", 1},    {"sameLastFourUnmasked", u"1111000000004321", 1},
    {"maskedTooShort", u"XXXX321", 1},          {"none", u"", 1},
};

INSTANTIATE_TEST_SUITE_P(StatementImport, AccountMatch, ::testing::ValuesIn(AccountCases),
                         [](const ::testing::TestParamInfo<AccountCase>& param) {
                             return param.param.name;
                         });

} // namespace

namespace {

using namespace Qt::Literals::StringLiterals;

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(VARNET_TEST_DATA "/statements/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QByteArray replaced(QByteArray bytes, const char* from, const char* to)
{
    EXPECT_TRUE(bytes.contains(from)) << from;
    return bytes.replace(from, to);
}

// Rows no view could show (the year lists of 2026 start in 2022) and rows of
// a zero amount, from each format: left out with the reason, and taken in
// when the user asks.
TEST(StatementImport, leavesOutRowsNoViewShowsAndZeroAmounts)
{
    const struct {
        const char* name;
        std::function<Result<Statement>()> read;
        std::vector<QString> statuses;
    } cases[] = {
        {"CSV with an old year and closing lines of 0,00",
         [] {
             const QString text = decodeStatementText(fixture("bank-old.csv"));
             return readCsv(text, guessCsvLayout(text));
         },
         {u"zero amount"_s, u"before 2022: no view shows it"_s, u"new"_s, u"zero amount"_s}},
        {"OFX with -0 and a 2010 date",
         [] {
             QByteArray bytes = replaced(fixture("card.ofx"), "<TRNAMT>-45.67", "<TRNAMT>-0");
             return readOfx(replaced(bytes, "<DTPOSTED>20260520", "<DTPOSTED>20100520"));
         },
         {u"zero amount"_s, u"before 2022: no view shows it"_s, u"new"_s, u"new"_s, u"new"_s}},
        {"QIF with 0.00 and 2021",
         [] {
             QByteArray bytes = replaced(fixture("card.qif"), "T-10.00", "T0.00");
             return readQif(replaced(bytes, "D5/3/26", "D12/31/21"));
         },
         {u"before 2022: no view shows it"_s, u"new"_s, u"new"_s, u"zero amount"_s, u"new"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Result<Statement> read = c.read();
        ASSERT_TRUE(read) << read.error().toStdString();
        OpenBook book = householdBook();
        StatementImport import(std::move(read).value(), Today);
        import.setCard(book.book(), 1);
        ASSERT_EQ(import.rows().size(), c.statuses.size());
        int left = 0;
        for (std::size_t r = 0; r < c.statuses.size(); ++r) {
            const ImportRow& row = import.rows()[r];
            EXPECT_EQ(statusText(row).toStdString(), c.statuses[r].toStdString()) << "row " << r;
            EXPECT_EQ(row.Status, ImportStatus::New);
            EXPECT_EQ(row.Taken, c.statuses[r] == u"new") << "row " << r;
            left += !row.Taken;
        }
        EXPECT_EQ(import.count(ImportStatus::New), int(c.statuses.size()));

        // The user takes them in after all; a change of card keeps the choice.
        for (std::size_t r = 0; r < c.statuses.size(); ++r)
            EXPECT_TRUE(import.setTaken(int(r), true));
        import.setCard(book.book(), 2);
        EXPECT_EQ(import.takenCount(), int(c.statuses.size()));
        EXPECT_EQ(import.storeInto(book), int(c.statuses.size()));
        EXPECT_GT(left, 0);
    }
}

// A statement file is read by its extension, or by its first bytes when the
// extension names no format; a file that cannot be read is refused whole.
TEST(ImportSourceTest, readsEachFormatByItsNameOrItsContent)
{
    const QString data = QStringLiteral(VARNET_TEST_DATA "/statements/");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto copyAs = [&dir, &data](const char* from, const char* to) {
        const QString target = dir.filePath(QString::fromLatin1(to));
        EXPECT_TRUE(QFile::copy(data + QString::fromLatin1(from), target));
        return target;
    };
    struct Case {
        QString path;
        const char* format; // empty for CSV text
    };
    const Case cases[] = {
        {data + u"card.ofx"_s, "OFX"},
        {data + u"card.qfx"_s, "QFX"},
        {data + u"card.qif"_s, "QIF"},
        {data + u"card.csv"_s, ""},
        {copyAs("card.ofx", "statement.txt"), "OFX"},
        {copyAs("bank.qif", "download"), "QIF"},
        {copyAs("card.csv", "export.dat"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const Result<ImportSource> source = readImportSource(c.path);
        ASSERT_TRUE(source.ok()) << source.error().toStdString();
        EXPECT_EQ(source.value().fileName, c.path);
        if (*c.format) {
            ASSERT_TRUE(source.value().statement.has_value());
            EXPECT_EQ(source.value().statement->Format, QString::fromLatin1(c.format));
            EXPECT_FALSE(source.value().isEmpty());
        } else {
            EXPECT_FALSE(source.value().statement.has_value());
            EXPECT_FALSE(source.value().csvText.isEmpty());
        }
    }

    QFile damaged(dir.filePath(u"damaged.ofx"_s));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("OFXHEADER:100\n<OFX><BANKMSGSRSV1>");
    damaged.close();
    EXPECT_FALSE(readImportSource(damaged.fileName()).ok());
    EXPECT_FALSE(readImportSource(dir.filePath(u"missing.csv"_s)).ok());
}

} // namespace
