#include "book/editing/statement.h"

#include "book/records/cardbook.h"
#include "book/records/entrycheck.h"
#include "book/records/format.h"

#include <utility>

namespace varnet {

namespace {

Text joined(Text amount, std::string_view gap, std::string_view first, std::string_view second)
{
    amount.append(gap);
    amount.append(rightTrimmed(first));
    amount.append(gap);
    amount.append(rightTrimmed(second));
    return amount;
}

} // namespace

Text statementLine(const PaymentRecord& payment)
{
    return joined(formatNumber(payment.Amount, "#,###.00"), "     ", payment.Method, payment.Place);
}

Text statementLine(const PurchaseRecord& purchase)
{
    return joined(formatNumber(purchase.Amount, "#,###.00"), "   ", purchase.Item, purchase.Place);
}

Text statementLine(const AdvanceRecord& advance)
{
    Text line = formatNumber(advance.Amount, "##,###.00");
    line.append("     ");
    line.append(rightTrimmed(advance.Place));
    return line;
}

PaymentRecord newPayment(const TransactionEntry& entry, std::string_view key)
{
    return {entry.Amount, rightTrimmed(entry.Description), rightTrimmed(entry.Place), Text(key),
            entry.EntryDate};
}

PurchaseRecord newPurchase(const TransactionEntry& entry, std::string_view key)
{
    return {entry.Amount, entry.Description, entry.Place, Text(key), entry.EntryDate};
}

AdvanceRecord newAdvance(const TransactionEntry& entry, std::string_view key)
{
    return {entry.Amount, entry.Description, Text(key), entry.EntryDate};
}

namespace {

// A payment or a purchase with the entry's boxes stored as typed; `description`
// is the field the upper box edits (a payment's method, a purchase's item).
template <typename Record>
Record editedWithPlace(Record record, SharedText Record::*description,
                       const TransactionEntry& entry)
{
    record.Amount = entry.Amount;
    record.*description = entry.Description;
    record.Place = entry.Place;
    record.EntryDate = entry.EntryDate;
    return record;
}

} // namespace

PaymentRecord editedPayment(PaymentRecord payment, const TransactionEntry& entry)
{
    return editedWithPlace(std::move(payment), &PaymentRecord::Method, entry);
}

PurchaseRecord editedPurchase(PurchaseRecord purchase, const TransactionEntry& entry)
{
    return editedWithPlace(std::move(purchase), &PurchaseRecord::Item, entry);
}

AdvanceRecord editedAdvance(AdvanceRecord advance, const TransactionEntry& entry)
{
    advance.Amount = entry.Amount;
    advance.Place = rightTrimmed(entry.Description);
    advance.EntryDate = entry.EntryDate;
    return advance;
}

TransactionEntry entryOf(const PaymentRecord& payment)
{
    return {payment.Amount, payment.Method, payment.Place, payment.EntryDate};
}

TransactionEntry entryOf(const PurchaseRecord& purchase)
{
    return {purchase.Amount, purchase.Item, purchase.Place, purchase.EntryDate};
}

TransactionEntry entryOf(const AdvanceRecord& advance)
{
    return {advance.Amount, advance.Place, {}, advance.EntryDate};
}

EntryProblem checkEntry(const EntryTexts& texts)
{
    if (texts.Day.empty() || texts.Month.empty() || texts.Year.empty())
        return EntryProblem::NoDate;
    if (texts.Amount.empty())
        return EntryProblem::NoAmount;
    // The amount rule the statement import shares (entrycheck.h).
    if (!readEntryAmount(texts.Amount))
        return EntryProblem::AmountNotANumber;
    if (!readInteger16(texts.Day))
        return EntryProblem::DayNotANumber;
    if (!readInteger16(texts.Month))
        return EntryProblem::MonthNotANumber;
    if (!readInteger16(texts.Year))
        return EntryProblem::YearNotANumber;
    return EntryProblem::None;
}

Text placeholderDate(QDate today)
{
    const auto twoDigits = [](int value) {
        return Text{char('0' + value / 10 % 10), char('0' + value % 10)};
    };
    return twoDigits(today.month()) + "/  /" + twoDigits(today.year() % 100);
}

} // namespace varnet
