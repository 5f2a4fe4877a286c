// Feeds arbitrary bytes to the statement readers (OFX, QIF in the order it
// guesses and in one the input chooses, and CSV with the layout it guesses
// and with one the input chooses) and takes every statement read into a book
// the way the import window's OK does. Besides the sanitizers' findings it
// checks that a refusal has a reason, that every line read has a valid date
// or says why not and belongs to one of the statement's accounts, and that the
// book after the import holds only records of its cards with month keys of
// those cards, with figures that follow them, and can still be saved and read
// back.

#include "book/editing/openbook.h"
#include "book/import/csvstatement.h"
#include "book/import/ofxstatement.h"
#include "book/import/qifstatement.h"
#include "book/import/statementfile.h"
#include "book/import/statementimport.h"

#include <QDate>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void failed(const char* what)
{
    std::fprintf(stderr, "statement_fuzz: %s\n", what);
    std::abort();
}

const QDate Today(2026, 6, 15);

varnet::CardBook bookWithTwoCards()
{
    using namespace varnet;
    CardBook book;
    for (const char* number : {"4000 1234 5678 9010", "5500-0000-0000-0004"}) {
        CardRecord& card = book.Cards.append();
        card.AccountNumber = number;
        card.CreditLimit = Currency::fromUnits(5000);
    }
    book.Purchases.append(PurchaseRecord{Currency::fromUnits(12), "Groceries", "Market",
                                         monthKey(2026, 1, 5), "05/04/26"});
    return book;
}

template <typename Record>
void checkKeys(const varnet::Table<Record>& table, const varnet::CardBook& book)
{
    for (const Record& record : table) {
        const std::optional<varnet::MonthKeyParts> parts = varnet::readMonthKey(record.Key);
        if (!parts || !book.Cards.contains(parts->Card) || parts->Month < 1 || parts->Month > 12)
            failed("the import stored a record without a month key of a card");
    }
}

void checkImport(varnet::Result<varnet::Statement> statement, int choice)
{
    using namespace varnet;
    if (!statement) {
        if (statement.error().isEmpty())
            failed("a refused statement has no reason");
        return;
    }
    const int accounts = statement.value().accountCount();
    for (const StatementLine& line : statement.value().Lines) {
        if (!line.Date.isValid() && line.Problem.isEmpty())
            failed("a statement line without a valid date or a reason");
        if (line.Account < 0 || line.Account >= accounts)
            failed("a statement line of no account of its statement");
    }

    OpenBook open(bookWithTwoCards(), {}, {});
    StatementImport import(std::move(statement).value(), Today);
    import.matchCards(open.book(), 1);
    // The last account to the other card, as a user may choose.
    if (accounts > 1 && (choice & 1))
        import.setCard(open.book(), 2, accounts - 1);
    const int rows = static_cast<int>(import.rows().size());
    for (int row = 0; row < rows; ++row) {
        // Kinds and choices from the input, as a user might make them.
        const int pick = (choice + row) % 5;
        if (pick < 3)
            import.setKind(open.book(), row, static_cast<ImportKind>(pick));
        else
            import.setTaken(row, pick == 3);
    }
    const int taken = import.takenCount();
    const int before =
        open.book().Payments.count() + open.book().Purchases.count() + open.book().Advances.count();
    if (import.storeInto(open) != taken)
        failed("the import stored another number of rows than it took");
    const CardBook& book = open.book();
    if (book.Payments.count() + book.Purchases.count() + book.Advances.count() != before + taken)
        failed("the import stored other records than its rows");
    checkKeys(book.Payments, book);
    checkKeys(book.Purchases, book);
    checkKeys(book.Advances, book);

    const Result<QByteArray> bytes = writeCardBook(book);
    if (!bytes)
        failed("a book after an import cannot be written");
    const Result<CardBook> again = readCardBook(bytes.value());
    if (!again || !(again.value() == book))
        failed("a book after an import reads back differently");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace varnet;
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    const int choice = size == 0 ? 0 : data[size - 1];

    checkImport(readOfx(bytes), choice);
    checkImport(readQif(bytes), choice);
    checkImport(readQif(bytes, static_cast<DateOrder>(choice % 3)), choice);

    const QString text = decodeStatementText(bytes);
    checkImport(readCsv(bytes, guessCsvLayout(text)), choice);
    // A layout the input chooses, as the user may choose any.
    CsvLayout layout;
    layout.Separator = (choice & 1) ? u';' : u',';
    layout.HeaderRow = (choice & 2) != 0;
    layout.DateColumn = choice % 3;
    if (choice & 4) {
        layout.DebitColumn = (choice >> 3) % 4;
        layout.CreditColumn = (choice >> 5) % 4;
    } else {
        layout.AmountColumn = (choice >> 3) % 4;
    }
    layout.DescriptionColumn = (choice >> 2) % 5 - 1;
    layout.Order = static_cast<DateOrder>(choice % 3);
    layout.ChargesPositive = (choice & 8) != 0;
    layout.DecimalMark = (choice & 16) ? u',' : u'.';
    layout.StartRow = (choice >> 5) % 3;
    layout.TypeColumn = (choice >> 6) % 4 - 1;
    checkImport(readCsv(text, layout), choice);
    // The columns guessed under a start row the input chooses, as the window
    // guesses them when the user moves the start line.
    checkImport(readCsv(text, guessCsvColumns(text, layout)), choice);
    return 0;
}
