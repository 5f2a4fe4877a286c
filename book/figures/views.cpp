#include "book/figures/views.h"

#include "book/records/format.h"

#include <string>

namespace varnet {

namespace {

constexpr std::string_view AmountPattern = "##,##0.00";
constexpr std::string_view YearInterestPattern = "#,##0.00";
constexpr std::string_view RatePattern = "##0.00";
constexpr std::string_view DetailsAmountPattern = "#,##0.00";
constexpr std::string_view LineBreak = "\n\r";

// The overview's columns that a month without a statement leaves at 0 and at
// the whole limit.
constexpr std::size_t BalanceColumn = 5;
constexpr std::size_t CreditAvailableColumn = 6;

// The totals row: "Totals", then for every column after the first the sum of
// its cells read back as numbers, so that the total is that of the values on
// the screen. A cell that is not a number adds nothing; an overflowed cell, or
// a total beyond Currency's range, makes the total overflow.
std::vector<Text> totalsOf(const std::vector<std::vector<Text>>& rows, std::size_t columns)
{
    std::vector<Figure> sums(columns);
    for (const auto& row : rows)
        for (std::size_t c = 1; c < columns && c < row.size(); ++c)
            if (const auto value = readFigure(row[c]))
                sums[c] += *value;
    std::vector<Text> totals;
    totals.reserve(columns);
    totals.emplace_back("Totals");
    for (std::size_t c = 1; c < columns; ++c)
        totals.push_back(plainDecimal(sums[c]));
    return totals;
}

} // namespace

std::vector<Text> headingsOf(std::initializer_list<std::string_view> names)
{
    std::vector<Text> out;
    out.reserve(names.size());
    for (const std::string_view name : names)
        out.emplace_back(name);
    return out;
}

std::vector<Text> cardListLabels(const CardBook& book)
{
    std::vector<Text> labels;
    labels.reserve(static_cast<std::size_t>(book.Cards.count()));
    for (const CardRecord& card : book.Cards)
        labels.push_back(cardLabel(card, "  "));
    return labels;
}

std::vector<Text> overviewHeadings()
{
    return headingsOf({"Credit Cards", "Payments", "Purchases", "Advances", "Interest Paid",
                       "Balance", "Credit Available"});
}

GridView overview(const CardBook& book, FigureIndex& index, int year, int month)
{
    GridView view;
    view.Headings = overviewHeadings();
    view.CardLabels = cardListLabels(book);
    view.Rows.reserve(view.CardLabels.size());
    view.Notes.reserve(view.CardLabels.size());
    const Text note = noStatementNote(year, month);
    for (int n = 1; n <= book.Cards.count(); ++n) {
        if (index.hasStatement(book, year, n, month))
            view.Notes.emplace_back();
        else
            view.Notes.push_back({{BalanceColumn, note}, {CreditAvailableColumn, note}});
        const MonthFigures f = index.figures(book, year, n, month);
        view.Rows.push_back(
            {view.CardLabels[static_cast<std::size_t>(n - 1)],
             formatNumber(f.Payments, AmountPattern), formatNumber(f.Purchases, AmountPattern),
             formatNumber(f.Advances, AmountPattern), formatNumber(f.InterestPaid, AmountPattern),
             formatNumber(f.Balance, AmountPattern),
             formatNumber(f.CreditAvailable, AmountPattern)});
    }
    view.Totals = totalsOf(view.Rows, view.Headings.size());
    return view;
}

Text noStatementNote(int year, int month)
{
    return "No statement entered for " + monthName(month) + " " + std::to_string(year);
}

int cardsWithoutStatement(const CardBook& book, FigureIndex& index, int year, int month)
{
    int without = 0;
    for (int n = 1; n <= book.Cards.count(); ++n)
        if (!index.hasStatement(book, year, n, month))
            ++without;
    return without;
}

Text noStatementLine(int withoutStatement, int cards)
{
    if (withoutStatement <= 0 || cards <= 0)
        return {};
    return "No statement entered for " + std::to_string(withoutStatement) + " of " +
           std::to_string(cards) + " cards this month.";
}

GridView yearTable(const CardBook& book, FigureIndex& index, int year, int card)
{
    GridView view;
    view.Headings = headingsOf({"Month", "Payments", "Purchases", "Advances", "Interest Paid"});
    view.CardLabels = cardListLabels(book);
    view.Rows.reserve(12);
    for (int m = 1; m <= 12; ++m) {
        const MonthFigures f = index.figures(book, year, card, m);
        view.Rows.push_back({monthName(m), formatNumber(f.Payments, AmountPattern),
                             formatNumber(f.Purchases, AmountPattern),
                             formatNumber(f.Advances, AmountPattern),
                             formatNumber(f.InterestPaid, YearInterestPattern)});
    }
    view.Totals = totalsOf(view.Rows, view.Headings.size());
    return view;
}

GridView cardDetails(const CardBook& book)
{
    GridView view;
    view.Headings =
        headingsOf({"Credit Card", "Account Number", "Credit Limit", "Interest Rate",
                    "Payment Due Day", "Info Phone Number", "Lost/other Phone Number", "Address",
                    "City", "State", "zip", "Member Since", "Expiration Date"});
    view.Rows.reserve(static_cast<std::size_t>(book.Cards.count()));
    view.CardLabels.reserve(static_cast<std::size_t>(book.Cards.count()));
    for (const CardRecord& card : book.Cards) {
        view.CardLabels.push_back(cardLabel(card, " - "));
        view.Rows.push_back(
            {cardFullLabel(card, "  "), rightTrimmed(card.AccountNumber),
             formatNumber(card.CreditLimit, AmountPattern),
             formatNumber(card.InterestRate, RatePattern), std::to_string(card.PaymentDueDay),
             rightTrimmed(card.InfoPhone), rightTrimmed(card.LostPhone), rightTrimmed(card.Address),
             rightTrimmed(card.City), rightTrimmed(card.State), rightTrimmed(card.Zip),
             rightTrimmed(card.MemberSince), rightTrimmed(card.ExpirationDate)});
    }
    return view;
}

GridView details(const CardBook& book, DetailsKind kind, std::string_view key)
{
    GridView view;
    auto row = [&view](Currency amount, std::string_view what, std::string_view place,
                       std::string_view date) {
        view.Rows.push_back({formatNumber(amount, DetailsAmountPattern), rightTrimmed(what),
                             rightTrimmed(place), rightTrimmed(date)});
    };
    switch (kind) {
    case DetailsKind::Payments:
        view.Headings = headingsOf({"Amount", "Method", "Location", "Date"});
        for (const PaymentRecord& r : book.Payments)
            if (r.Key == key)
                row(r.Amount, r.Method, r.Place, r.EntryDate);
        break;
    case DetailsKind::Purchases:
        view.Headings = headingsOf({"Price", "Item", "Location", "Date"});
        for (const PurchaseRecord& r : book.Purchases)
            if (r.Key == key)
                row(r.Amount, r.Item, r.Place, r.EntryDate);
        break;
    case DetailsKind::Advances:
        view.Headings = headingsOf({"Amount", "Method", "Location", "Date"});
        for (const AdvanceRecord& r : book.Advances)
            if (r.Key == key)
                row(r.Amount, "---------", r.Place, r.EntryDate);
        break;
    }
    return view;
}

GridView buildView(const CardBook& book, FigureIndex& index, ViewKind view, int year, int month,
                   int card)
{
    switch (view) {
    case ViewKind::Overview:
        return overview(book, index, year, month);
    case ViewKind::YearTable:
        return yearTable(book, index, year, card);
    case ViewKind::CardDetails:
        return cardDetails(book);
    case ViewKind::PaymentDetails:
        return details(book, DetailsKind::Payments, monthKey(year, card, month));
    case ViewKind::PurchaseDetails:
        return details(book, DetailsKind::Purchases, monthKey(year, card, month));
    case ViewKind::AdvanceDetails:
        return details(book, DetailsKind::Advances, monthKey(year, card, month));
    }
    return {};
}

Text noDataCardLine(const CardRecord& card) { return "      " + cardLabel(card, " - "); }

Text noDataMessage(const CardRecord& card, std::string_view monthName, int year)
{
    Text message = "    No data exists for: ";
    message += LineBreak;
    message += LineBreak;
    message += noDataCardLine(card);
    message += LineBreak;
    message += "      ";
    message += monthName;
    message += ", ";
    message += std::to_string(year);
    return message;
}

} // namespace varnet
