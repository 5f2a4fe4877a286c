#include "book/figures/household.h"

#include "book/records/format.h"

#include <QString>

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>

namespace varnet {

namespace {

constexpr std::string_view AmountPattern = "##,##0.00";
constexpr std::string_view PercentPattern = "##,##0.0";
constexpr std::string_view NoLimit = "no limit";
constexpr std::string_view NotSet = "not set";

// A payment due this many days ahead or fewer is due soon.
constexpr int DueSoonDays = 7;
// A card expiring this many days ahead or fewer is listed.
constexpr int ExpirySoonDays = 60;

// Tenths of a percent above which a card is marked.
constexpr std::int64_t HighUse = 300;
constexpr std::int64_t VeryHighUse = 900;
constexpr std::int64_t FullUse = 1000;

// Wide enough for a balance times 1000 whatever the balance.
__extension__ typedef __int128 Wide;

// A statement is off when the difference is more than a cent.
constexpr std::int64_t OneCent = Currency::Scale / 100;

// An amount, or a sum that overflowed, as the Household windows show it.
Text amount(Figure value) { return formatNumber(value, AmountPattern); }

// "1 card" or "2 cards".
Text counted(std::size_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + Text(count == 1 ? one : many);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The first day of the month after the month of `day`.
QDate firstOfNextMonth(QDate day) { return QDate(day.year(), day.month(), 1).addMonths(1); }

// --- Credit use ------------------------------------------------------------

Text percentText(std::int64_t tenths)
{
    // Far beyond any real use, but a damaged book must not overflow the format.
    constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max() / 1000;
    tenths = std::clamp(tenths, -Largest, Largest);
    return formatNumber(Currency::fromRaw(tenths * 1000), PercentPattern) + " %";
}

RowMark useMark(std::optional<std::int64_t> tenths)
{
    if (!tenths)
        return RowMark::None;
    if (*tenths > VeryHighUse)
        return RowMark::Alert;
    if (*tenths > HighUse)
        return RowMark::Warning;
    return RowMark::None;
}

Text useWords(std::optional<std::int64_t> tenths)
{
    if (!tenths)
        return {};
    if (*tenths > FullUse)
        return "over the limit";
    if (*tenths > VeryHighUse)
        return "above 90 %";
    if (*tenths > HighUse)
        return "above 30 %";
    return {};
}

// The cells, mark and bar of a row of credit use: the percentage cell and
// the state cell follow the limit and the balance. A limit or balance that
// overflowed (a household's sum) has no share to show.
HouseholdRow useRow(Text label, Figure limitFigure, Figure balanceFigure, Text available)
{
    HouseholdRow row;
    if (limitFigure.overflowed() || balanceFigure.overflowed()) {
        row.Cells = {std::move(label),     amount(limitFigure), amount(balanceFigure),
                     std::move(available), Text(OverflowText),  Text()};
        return row;
    }
    const Currency limit = limitFigure.amount();
    const Currency balance = balanceFigure.amount();
    const std::optional<std::int64_t> tenths = usedTenthsOfPercent(balance, limit);
    row.Cells = {std::move(label),
                 tenths ? amount(limit) : Text(NoLimit),
                 amount(balance),
                 tenths ? std::move(available) : Text(),
                 tenths ? percentText(*tenths) : Text(NoLimit),
                 useWords(tenths)};
    row.Mark = useMark(tenths);
    row.Bar = tenths ? static_cast<int>(std::clamp<std::int64_t>(*tenths, 0, FullUse)) : -1;
    return row;
}

// --- Statement check -------------------------------------------------------

// What a month's records add to the balance.
Figure movementOf(const MonthFigures& f)
{
    return f.Purchases + f.Advances + f.InterestPaid - f.Payments;
}

struct Month {
    int year = 0;
    int month = 0;

    auto operator<=>(const Month&) const = default;

    Month next() const { return month == 12 ? Month{year + 1, 1} : Month{year, month + 1}; }
};

// The balance card `card` will have at the start of January of `year`, as far
// as the book tells: the last balance entered before the year, plus the
// records of the months after it. Nothing when no balance was entered before.
std::optional<Figure> balanceBefore(const CardBook& book, FigureIndex& index, int card, int year)
{
    const Month january{year, 1};
    std::optional<Month> last;
    Currency lastBalance;
    for (const BalanceRecord& record : book.Balances) {
        const std::optional<MonthKeyParts> parts = readMonthKey(record.Key);
        if (!parts || parts->Card != card || parts->Month < 1 || parts->Month > 12)
            continue;
        const Month month{parts->Year, parts->Month};
        if (month >= january || (last && month <= *last))
            continue;
        // The first record of a key counts; a later one with the same key is
        // looked at through the index, so it gives that first record's figures.
        const MonthFigures f = index.figures(book, record.Key, card);
        if (!isBalanceEntered(f))
            continue;
        last = month;
        lastBalance = f.Balance;
    }
    if (!last)
        return std::nullopt;
    Figure balance = lastBalance;
    for (Month month = last->next(); month < january; month = month.next())
        balance += movementOf(index.figures(book, month.year, card, month.month));
    return balance;
}

// --- Expiry ----------------------------------------------------------------

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One to `maxDigits` digits and nothing else.
std::optional<int> readNumber(std::string_view text, std::size_t minDigits, std::size_t maxDigits)
{
    if (text.size() < minDigits || text.size() > maxDigits)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A year of four digits as written, or of two in the century that puts it
// within 50 years before and 49 after `today`'s year.
std::optional<int> readYear(std::string_view text, QDate today)
{
    if (text.size() == 4)
        return readNumber(text, 4, 4);
    const std::optional<int> twoDigits = readNumber(text, 2, 2);
    if (!twoDigits)
        return std::nullopt;
    const int first = today.year() - 50;
    const int offset = ((*twoDigits - first) % 100 + 100) % 100;
    return first + offset;
}

Text expiryWords(ExpiryState state)
{
    switch (state) {
    case ExpiryState::Later:
        return {};
    case ExpiryState::Soon:
        return "expires soon";
    case ExpiryState::Expired:
        return "expired";
    case ExpiryState::NotReadable:
        return "not readable";
    case ExpiryState::NotEntered:
        return "not entered";
    }
    return {};
}

// --- Account numbers -------------------------------------------------------

// Blanks and ASCII punctuation group an account number; every other byte,
// letters of Windows-1252 included, is part of the number.
bool isNumberCharacter(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80)
        return true;
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z');
}

// --- Spending --------------------------------------------------------------

// Windows-1252's lower case of a byte: ASCII, the accented letters from
// 0xC0 to 0xDE but the multiplication sign, and the four pairs of 0x8A to
// 0x9F.
char lowerAnsi(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7))
        return static_cast<char>(byte + 0x20);
    switch (byte) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
        return static_cast<char>(byte + 0x10);
    case 0x9F:
        return static_cast<char>(0xFF);
    default:
        return c;
    }
}

// The records the statement window adds by itself to an empty table: an
// amount of 0 and no texts.
bool isPlaceholder(const PurchaseRecord& record)
{
    return record.Amount.isZero() && trimmed(record.Item).empty() && trimmed(record.Place).empty();
}
bool isPlaceholder(const AdvanceRecord& record)
{
    return record.Amount.isZero() && trimmed(record.Place).empty();
}

struct Spelling {
    Text text;
    std::size_t count = 0;
};

// One row of the spending view while it is added up.
struct SpendingLine {
    Text key; // spendingGroupKey of the name: equal totals go by it
    Text name;
    std::size_t count = 0;
    Wide total = 0; // exact, whatever the amounts
    // In the order they were met, so the first of equally frequent ones wins.
    std::vector<Spelling> spellings;
};

// A line's total as its cell shows it, rounded to the cent; nothing when it
// lies beyond Currency's range.
std::optional<Currency> shownTotal(Wide total)
{
    if (total > std::numeric_limits<std::int64_t>::max() ||
        total < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return Currency::fromRaw(static_cast<std::int64_t>(total)).rounded(2);
}

// Each part's share of `whole` (> 0) in tenths of a percent, rounded down and
// the tenths left over given one each to the largest remainders (the first of
// equal ones), so that the shares add up to exactly 1000.
std::vector<std::int64_t> sharesOf(const std::vector<Wide>& parts, Wide whole)
{
    std::vector<std::int64_t> shares(parts.size());
    std::vector<Wide> remainders(parts.size());
    Wide given = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Wide scaled = parts[i] * FullUse;
        Wide quotient = scaled / whole;
        Wide remainder = scaled % whole;
        if (remainder < 0) {
            --quotient;
            remainder += whole;
        }
        shares[i] = static_cast<std::int64_t>(quotient);
        remainders[i] = remainder;
        given += quotient;
    }
    std::vector<std::size_t> order(parts.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&remainders](std::size_t a, std::size_t b) {
        return remainders[a] > remainders[b];
    });
    for (std::size_t i = 0; i < order.size() && given < FullUse; ++i, ++given)
        ++shares[order[i]];
    return shares;
}

} // namespace

GridView gridViewOf(const HouseholdView& view)
{
    GridView grid;
    grid.Headings = view.Headings;
    grid.Rows.reserve(view.Rows.size());
    for (const HouseholdRow& row : view.Rows)
        grid.Rows.push_back(row.Cells);
    const bool noted = std::any_of(view.Rows.begin(), view.Rows.end(),
                                   [](const HouseholdRow& row) { return !row.Notes.empty(); });
    if (noted)
        for (const HouseholdRow& row : view.Rows)
            grid.Notes.push_back(row.Notes);
    if (view.Total)
        grid.Totals = view.Total->Cells;
    return grid;
}

Text dayText(QDate day) { return day.toString(QStringLiteral("MM/dd/yyyy")).toStdString(); }

// --- Due dates -------------------------------------------------------------

std::optional<QDate> dueDateIn(int dueDay, int year, int month)
{
    if (dueDay <= 0)
        return std::nullopt;
    const QDate first(year, month, 1);
    if (!first.isValid())
        return std::nullopt;
    return QDate(year, month, std::min(dueDay, first.daysInMonth()));
}

DueDate dueDateOf(const CardBook& book, FigureIndex& index, int card, QDate today)
{
    DueDate due;
    due.PaidThisMonth = index.hasPayment(book, monthKey(today.year(), card, today.month()));
    const int dueDay = book.Cards.contains(card) ? book.Cards.at(card).PaymentDueDay : 0;
    due.ThisMonth = dueDateIn(dueDay, today.year(), today.month());
    if (!due.ThisMonth) {
        due.State = due.PaidThisMonth ? DueState::Paid : DueState::NotSet;
        return due;
    }

    bool nextPaid = due.PaidThisMonth;
    if (*due.ThisMonth >= today) {
        due.Next = due.ThisMonth;
    } else {
        // This month's date has passed: the next one is next month's, paid or
        // not by a payment of that month.
        const QDate nextMonth = firstOfNextMonth(today);
        due.Next = dueDateIn(dueDay, nextMonth.year(), nextMonth.month());
        nextPaid = index.hasPayment(book, monthKey(nextMonth.year(), card, nextMonth.month()));
    }
    due.DaysLeft = static_cast<int>(today.daysTo(*due.Next));

    if (today > *due.ThisMonth && !due.PaidThisMonth)
        due.State = DueState::Overdue;
    else if (due.DaysLeft <= DueSoonDays && !nextPaid)
        due.State = DueState::DueSoon;
    else if (due.PaidThisMonth)
        due.State = DueState::Paid;
    else
        due.State = DueState::Open;
    return due;
}

Text dueStateWords(DueState state)
{
    switch (state) {
    case DueState::NotSet:
    case DueState::Open:
        return {};
    case DueState::Paid:
        return "paid";
    case DueState::DueSoon:
        return "due soon";
    case DueState::Overdue:
        return "overdue";
    }
    return {};
}

std::vector<Text> dueDateKeys(const Table<CardRecord>& cards, QDate today)
{
    const QDate nextMonth = firstOfNextMonth(today);
    std::vector<Text> keys;
    keys.reserve(static_cast<std::size_t>(cards.count()));
    for (int n = 1; n <= cards.count(); ++n) {
        keys.push_back(monthKey(today.year(), n, today.month()));
        const int dueDay = cards.at(n).PaymentDueDay;
        const std::optional<QDate> thisMonth = dueDateIn(dueDay, today.year(), today.month());
        if (!thisMonth || *thisMonth >= today)
            continue;
        const std::optional<QDate> next = dueDateIn(dueDay, nextMonth.year(), nextMonth.month());
        if (next && today.daysTo(*next) <= DueSoonDays)
            keys.push_back(monthKey(nextMonth.year(), n, nextMonth.month()));
    }
    return keys;
}

HouseholdView dueDates(const CardBook& book, FigureIndex& index, QDate today)
{
    HouseholdView view;
    view.Headings = headingsOf({"Credit Card", "Due Day", "Due This Month", "Next Due Date",
                                "Days Left", "Paid This Month", "State"});
    view.Rows.reserve(static_cast<std::size_t>(book.Cards.count()));
    std::size_t overdue = 0;
    std::size_t dueSoon = 0;
    for (int n = 1; n <= book.Cards.count(); ++n) {
        const CardRecord& card = book.Cards.at(n);
        const DueDate due = dueDateOf(book, index, n, today);
        HouseholdRow row;
        row.Cells = {cardLabel(card, "  "),
                     card.PaymentDueDay > 0 ? std::to_string(card.PaymentDueDay) : Text(NotSet),
                     due.ThisMonth ? dayText(*due.ThisMonth) : Text(NotSet),
                     due.Next ? dayText(*due.Next) : Text(NotSet),
                     due.Next ? std::to_string(due.DaysLeft) : Text(),
                     due.PaidThisMonth ? "yes" : "no",
                     dueStateWords(due.State)};
        if (due.State == DueState::Overdue) {
            row.Mark = RowMark::Alert;
            ++overdue;
        } else if (due.State == DueState::DueSoon) {
            row.Mark = RowMark::Warning;
            ++dueSoon;
        }
        row.Statement = StatementMonth{n, today.year(), today.month()};
        view.Rows.push_back(std::move(row));
    }
    if (book.Cards.isEmpty())
        view.Summary = "The book has no cards.";
    else if (overdue == 0 && dueSoon == 0)
        view.Summary = "No payment is overdue or due within 7 days.";
    else
        view.Summary = "Overdue: " + counted(overdue, "card", "cards") +
                       ". Due within 7 days: " + counted(dueSoon, "card", "cards") + ".";
    return view;
}

// --- Credit use ------------------------------------------------------------

std::optional<std::int64_t> usedTenthsOfPercent(Currency balance, Currency limit)
{
    if (limit.raw() <= 0)
        return std::nullopt;
    const Wide numerator = static_cast<Wide>(balance.raw()) * 1000;
    const Wide denominator = limit.raw();
    Wide quotient = numerator / denominator;
    const Wide remainder = numerator % denominator;
    const Wide twice = 2 * (remainder < 0 ? -remainder : remainder);
    if (twice > denominator || (twice == denominator && quotient % 2 != 0))
        quotient += numerator < 0 ? -1 : 1;
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
    if (quotient > Max)
        return Max;
    if (quotient < Min)
        return Min;
    return static_cast<std::int64_t>(quotient);
}

namespace {

// The sentence under the credit use: the household's percentage, or why there
// is none.
Text creditUseSummary(int cards, Figure limits, Figure balancesWithLimit, bool someWithoutLimit)
{
    if (cards == 0)
        return "The book has no cards.";
    if (limits.overflowed() || balancesWithLimit.overflowed())
        return "The household's sums overflow: the book holds amounts too large to add up.";
    const std::optional<std::int64_t> householdUse =
        usedTenthsOfPercent(balancesWithLimit.amount(), limits.amount());
    if (!householdUse)
        return "No card has a credit limit.";
    Text summary = "The household uses " + percentText(*householdUse) + " of its credit limits.";
    if (someWithoutLimit)
        summary += " Cards without a limit are left out of that percentage.";
    return summary;
}

} // namespace

HouseholdView creditUse(const CardBook& book, FigureIndex& index, int year, int month)
{
    HouseholdView view;
    view.Headings =
        headingsOf({"Credit Card", "Credit Limit", "Balance", "Credit Available", "Used", "State"});
    view.BarColumn = 4;
    view.Rows.reserve(static_cast<std::size_t>(book.Cards.count()));

    // The household's row adds the cells up as they are shown, as the main
    // window's totals do.
    Figure limits;
    Figure balances;
    Figure balancesWithLimit;
    Figure available;
    bool someWithoutLimit = false;
    const auto shown = [](const Text& cell) { return readFigure(cell).value_or(Figure()); };
    const Text note = noStatementNote(year, month);
    int withoutStatement = 0;

    for (int n = 1; n <= book.Cards.count(); ++n) {
        const CardRecord& card = book.Cards.at(n);
        const MonthFigures f = index.figures(book, year, n, month);
        HouseholdRow row =
            useRow(cardLabel(card, "  "), card.CreditLimit, f.Balance, amount(f.CreditAvailable));
        row.Statement = StatementMonth{n, year, month};
        if (!index.hasStatement(book, year, n, month)) {
            row.Notes = {{2, note}, {3, note}}; // the balance and the credit available
            ++withoutStatement;
        }
        const bool hasLimit = card.CreditLimit.raw() > 0;
        someWithoutLimit = someWithoutLimit || !hasLimit;
        balances += shown(row.Cells[2]);
        if (hasLimit) {
            limits += shown(row.Cells[1]);
            balancesWithLimit += shown(row.Cells[2]);
            available += shown(row.Cells[3]);
        }
        view.Rows.push_back(std::move(row));
    }

    HouseholdRow total = useRow("Household", limits, balancesWithLimit, amount(available));
    total.Cells[2] = amount(balances);
    view.Total = std::move(total);

    view.Summary =
        creditUseSummary(book.Cards.count(), limits, balancesWithLimit, someWithoutLimit);
    if (const Text line = noStatementLine(withoutStatement, book.Cards.count()); !line.empty())
        view.Summary += " " + line;
    return view;
}

// --- Statement check -------------------------------------------------------

bool isBalanceEntered(const MonthFigures& figures)
{
    return !(figures.InterestPaid.isZero() && figures.Balance.isZero());
}

Text checkStateWords(CheckState state)
{
    switch (state) {
    case CheckState::NotEntered:
        return "not entered";
    case CheckState::Opening:
        return "opening balance";
    case CheckState::Matches:
        return "ok";
    case CheckState::Mismatch:
        return "mismatch";
    }
    return {};
}

HouseholdView statementCheck(const CardBook& book, FigureIndex& index, int card, int year)
{
    HouseholdView view;
    view.Headings =
        headingsOf({"Month", "Previous Balance", "Purchases", "Advances", "Interest Paid",
                    "Payments", "Expected Balance", "Balance", "Difference", "Check"});
    view.Rows.reserve(12);
    std::optional<Figure> previous = balanceBefore(book, index, card, year);
    std::size_t entered = 0;
    std::size_t mismatches = 0;
    for (int m = 1; m <= 12; ++m) {
        const MonthFigures f = index.figures(book, year, card, m);
        const bool isIn = isBalanceEntered(f);
        HouseholdRow row;
        row.Statement = StatementMonth{card, year, m};
        std::optional<Figure> expected;
        if (previous)
            expected = *previous + movementOf(f);
        CheckState state = CheckState::NotEntered;
        Text difference;
        if (isIn) {
            ++entered;
            if (expected) {
                const Figure off = f.Balance - *expected;
                difference = amount(off);
                // An expected balance that overflowed is no balance a
                // statement can show.
                const bool beyondACent = off.overflowed() || off.amount().raw() > OneCent ||
                                         off.amount().raw() < -OneCent;
                state = beyondACent ? CheckState::Mismatch : CheckState::Matches;
            } else {
                state = CheckState::Opening;
            }
        }
        row.Cells = {monthName(m),
                     previous ? amount(*previous) : Text(),
                     amount(f.Purchases),
                     amount(f.Advances),
                     amount(f.InterestPaid),
                     amount(f.Payments),
                     expected ? amount(*expected) : Text(),
                     isIn ? amount(f.Balance) : Text(),
                     difference,
                     checkStateWords(state)};
        if (state == CheckState::Mismatch) {
            row.Mark = RowMark::Alert;
            ++mismatches;
        }
        view.Rows.push_back(std::move(row));
        // A month not entered passes its records on to the next one.
        if (isIn)
            previous = f.Balance;
        else
            previous = expected;
    }
    if (entered == 0)
        view.Summary = "No balance of " + std::to_string(year) + " is entered for this card.";
    else if (mismatches == 0)
        view.Summary = "Every entered month adds up.";
    else
        view.Summary =
            counted(mismatches, "month does", "months do") + " not add up to the balance entered.";
    return view;
}

// --- Expiry ----------------------------------------------------------------

std::optional<QDate> readExpiry(std::string_view text, QDate today)
{
    text = trimmed(text);
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t slash = text.find('/', start);
        parts.push_back(
            text.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    if (parts.size() != 2 && parts.size() != 3)
        return std::nullopt;
    const std::optional<int> month = readNumber(parts.front(), 1, 2);
    const std::optional<int> year = readYear(parts.back(), today);
    if (!month || !year || *month < 1 || *month > 12)
        return std::nullopt;
    if (parts.size() == 2) {
        const QDate first(*year, *month, 1);
        if (!first.isValid())
            return std::nullopt;
        return QDate(*year, *month, first.daysInMonth());
    }
    const std::optional<int> day = readNumber(parts[1], 1, 2);
    if (!day)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

ExpiryState expiryStateOf(std::string_view expirationDate, QDate today)
{
    if (trimmed(expirationDate).empty())
        return ExpiryState::NotEntered;
    const std::optional<QDate> date = readExpiry(expirationDate, today);
    if (!date)
        return ExpiryState::NotReadable;
    const qint64 days = today.daysTo(*date);
    if (days < 0)
        return ExpiryState::Expired;
    return days <= ExpirySoonDays ? ExpiryState::Soon : ExpiryState::Later;
}

HouseholdView expiry(const CardBook& book, QDate today)
{
    HouseholdView view;
    view.Headings =
        headingsOf({"Credit Card", "Expiration Date", "Expires On", "Days Left", "State"});
    for (const CardRecord& card : book.Cards) {
        const ExpiryState state = expiryStateOf(card.ExpirationDate, today);
        if (state == ExpiryState::Later)
            continue;
        const std::optional<QDate> date = readExpiry(card.ExpirationDate, today);
        HouseholdRow row;
        row.Cells = {cardLabel(card, "  "), Text(trimmed(card.ExpirationDate)),
                     date ? dayText(*date) : Text(),
                     date ? std::to_string(today.daysTo(*date)) : Text(), expiryWords(state)};
        if (state == ExpiryState::Expired)
            row.Mark = RowMark::Alert;
        else if (state == ExpiryState::Soon)
            row.Mark = RowMark::Warning;
        view.Rows.push_back(std::move(row));
    }
    const std::size_t cards = static_cast<std::size_t>(book.Cards.count());
    if (cards == 0)
        view.Summary = "The book has no cards.";
    else if (view.Rows.empty())
        view.Summary = "No card expires within 60 days.";
    else if (view.Rows.size() == cards)
        view.Summary = "Every card is listed.";
    else
        view.Summary = std::to_string(view.Rows.size()) + " of " + counted(cards, "card", "cards") +
                       " listed; the others expire more than 60 days from today.";
    return view;
}

// --- Spending --------------------------------------------------------------

Text spendingGroupKey(std::string_view text)
{
    Text key(trimmed(text));
    for (char& c : key)
        c = lowerAnsi(c);
    return key;
}

std::vector<Text> spendingKeys(const Table<CardRecord>& cards, const SpendingChoice& choice)
{
    std::vector<Text> keys;
    const int firstCard = choice.Card == 0 ? 1 : choice.Card;
    const int lastCard = choice.Card == 0 ? cards.count() : choice.Card;
    const int firstMonth = choice.Month == 0 ? 1 : choice.Month;
    const int lastMonth = choice.Month == 0 ? 12 : choice.Month;
    for (int n = firstCard; n <= lastCard; ++n)
        for (int m = firstMonth; m <= lastMonth; ++m)
            keys.push_back(monthKey(choice.Year, n, m));
    return keys;
}

HouseholdView spending(const CardBook& book, FigureIndex& index, const SpendingChoice& choice)
{
    const bool byPlace = choice.By == SpendingGroup::Place;
    HouseholdView view;
    view.Headings = headingsOf({byPlace ? "Place" : "Item", "Count", "Total", "Share"});
    view.BarColumn = 3;

    const std::vector<Text> keys = spendingKeys(book.Cards, choice);
    // The chosen purchases in table order, which decides the spelling met
    // first.
    std::vector<int> positions;
    for (const Text& key : keys) {
        const std::vector<int> ofKey = index.purchasesOf(book, key);
        positions.insert(positions.end(), ofKey.begin(), ofKey.end());
    }
    std::sort(positions.begin(), positions.end());

    std::vector<SpendingLine> lines;
    std::unordered_map<Text, std::size_t> lineOfKey;
    std::size_t purchases = 0;
    Text key;
    for (const int position : positions) {
        const PurchaseRecord& record = book.Purchases.at(position);
        if (isPlaceholder(record))
            continue;
        ++purchases;
        const std::string_view spelling = trimmed(byPlace ? record.Place : record.Item);
        key.assign(spelling);
        for (char& c : key)
            c = lowerAnsi(c);
        auto found = lineOfKey.find(key);
        if (found == lineOfKey.end()) {
            found = lineOfKey.emplace(key, lines.size()).first;
            lines.push_back(SpendingLine{key, {}, 0, 0, {}});
        }
        SpendingLine& line = lines[found->second];
        ++line.count;
        line.total += record.Amount.raw();
        const auto same =
            std::find_if(line.spellings.begin(), line.spellings.end(),
                         [spelling](const Spelling& s) { return s.text == spelling; });
        if (same == line.spellings.end())
            line.spellings.push_back(Spelling{Text(spelling), 1});
        else
            ++same->count;
    }
    for (SpendingLine& line : lines) {
        const Spelling* most = &line.spellings.front();
        for (const Spelling& spelling : line.spellings)
            if (spelling.count > most->count)
                most = &spelling;
        line.name = most->text.empty() ? Text(byPlace ? "(no place)" : "(no item)") : most->text;
    }

    std::size_t advances = 0;
    if (choice.Advances) {
        SpendingLine line{"cash advances", "Cash advances", 0, 0, {}};
        for (const Text& monthKeyText : keys)
            for (const int position : index.advancesOf(book, monthKeyText)) {
                const AdvanceRecord& record = book.Advances.at(position);
                if (isPlaceholder(record))
                    continue;
                ++line.count;
                line.total += record.Amount.raw();
            }
        advances = line.count;
        if (line.count > 0)
            lines.push_back(std::move(line));
    }

    std::sort(lines.begin(), lines.end(), [](const SpendingLine& a, const SpendingLine& b) {
        if (a.total != b.total)
            return a.total > b.total;
        if (a.key != b.key)
            return a.key < b.key;
        return a.name < b.name;
    });

    // The shares are those of the totals as shown, which the totals row adds
    // up.
    std::vector<Wide> shown;
    Wide whole = 0;
    bool overflowed = false;
    std::size_t count = 0;
    for (const SpendingLine& line : lines) {
        const std::optional<Currency> total = shownTotal(line.total);
        overflowed = overflowed || !total;
        shown.push_back(total ? total->raw() : 0);
        whole += shown.back();
        count += line.count;
    }
    const std::optional<Currency> wholeShown = overflowed ? std::nullopt : shownTotal(whole);
    const bool shared = wholeShown && wholeShown->raw() > 0;
    const std::vector<std::int64_t> shares =
        shared ? sharesOf(shown, whole) : std::vector<std::int64_t>(lines.size());

    view.Rows.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::optional<Currency> total = shownTotal(lines[i].total);
        HouseholdRow row;
        row.Cells = {lines[i].name, std::to_string(lines[i].count),
                     total ? amount(*total) : Text(OverflowText),
                     shared ? percentText(shares[i]) : Text()};
        if (shared)
            row.Bar = static_cast<int>(std::clamp<std::int64_t>(shares[i], 0, FullUse));
        view.Rows.push_back(std::move(row));
    }
    HouseholdRow total;
    total.Cells = {"Totals", std::to_string(count),
                   wholeShown ? amount(*wholeShown) : Text(OverflowText),
                   shared ? percentText(FullUse) : Text()};
    view.Total = std::move(total);

    const Text period = choice.Month == 0
                            ? std::to_string(choice.Year)
                            : monthName(choice.Month) + " " + std::to_string(choice.Year);
    const Text cards = choice.Card == 0 ? Text("all cards")
                       : book.Cards.contains(choice.Card)
                           ? cardLabel(book.Cards.at(choice.Card), "  ")
                           : Text("no card");
    const std::size_t groups = lines.size() - (advances > 0 ? 1 : 0);
    if (lines.empty()) {
        view.Summary = Text(choice.Advances ? "No purchases or cash advances" : "No purchases") +
                       " in " + period + " on " + cards + ".";
    } else {
        view.Summary = counted(purchases, "purchase", "purchases") +
                       (byPlace ? " at " + counted(groups, "place", "places")
                                : " of " + counted(groups, "item", "items"));
        if (choice.Advances)
            view.Summary += " and " + counted(advances, "cash advance", "cash advances");
        view.Summary += " in " + period + " on " + cards + ".";
        if (!wholeShown)
            view.Summary += " The amounts are too large to add up, so no shares are shown.";
        else if (!shared)
            view.Summary += " The listed total is not above 0, so no shares are shown.";
    }
    return view;
}

// --- Lost-card sheet -------------------------------------------------------

Text maskedAccountNumber(std::string_view accountNumber)
{
    Text masked(trimmed(accountNumber));
    const auto characters =
        static_cast<std::size_t>(std::count_if(masked.begin(), masked.end(), isNumberCharacter));
    // The last four stay when there is more than them.
    std::size_t shown = characters > 4 ? 4 : 0;
    for (auto it = masked.rbegin(); it != masked.rend(); ++it) {
        if (!isNumberCharacter(*it))
            continue;
        if (shown > 0)
            --shown;
        else
            *it = '*';
    }
    return masked;
}

GridView lostCardSheet(const CardBook& book)
{
    GridView sheet;
    sheet.Headings = headingsOf({"Card", "Account Number", "Institution", "Lost-Card Phone",
                                 "Information Phone", "Expires"});
    sheet.Rows.reserve(static_cast<std::size_t>(book.Cards.count()));
    for (const CardRecord& card : book.Cards)
        sheet.Rows.push_back({cardLabel(card, "  "), maskedAccountNumber(card.AccountNumber),
                              rightTrimmed(card.Institution), rightTrimmed(card.LostPhone),
                              rightTrimmed(card.InfoPhone), Text(trimmed(card.ExpirationDate))});
    return sheet;
}

} // namespace varnet
