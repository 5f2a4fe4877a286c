#include "tools/reportcommand.h"

#include "book/figures/figures.h"
#include "book/figures/find.h"
#include "book/figures/household.h"
#include "book/figures/payoff.h"
#include "book/file/bookfile.h"
#include "book/file/bookio.h"
#include "book/records/ansi.h"
#include "book/records/cardbook.h"
#include "book/records/format.h"
#include "book/records/keymap.h"
#include "varnet/version.h"

#include <QDate>
#include <QString>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace varnet {

namespace {

constexpr std::string_view Usage =
    "Usage: varnet-report [--csv] [--today=YYYY-MM-DD] BOOK.VNT VIEW [ARGUMENTS]\n"
    "Prints one view of a Varnet card book, as the program's windows show it.\n"
    "\n"
    "Views:\n"
    "  overview YYYY-MM             all cards' figures of a month, with totals\n"
    "  year CARD YYYY               one card's twelve months of a year, with totals\n"
    "  cards                        the account and institution data of all cards\n"
    "  payments CARD YYYY-MM        one card's payments of a month\n"
    "  purchases CARD YYYY-MM       one card's purchases of a month\n"
    "  advances CARD YYYY-MM        one card's cash advances of a month\n"
    "  due                          every card's payment due dates as of today\n"
    "  credit-use YYYY-MM           every card's credit use in a month, and the household's\n"
    "  check CARD YYYY              one card's statements of a year, checked month by month\n"
    "  spending YYYY[-MM] [--by place|item] [--card CARD] [--advances]\n"
    "                               where the money went in a year or a month: the\n"
    "                               purchases grouped by place (default) or item, of\n"
    "                               every card or one, with the cash advances as one\n"
    "                               more line when --advances is given\n"
    "  payoff MONTHLY [--from YYYY-MM] [--months]\n"
    "                               when the cards are paid off paying MONTHLY a month in all,\n"
    "                               highest rate or smallest balance first, from the balances of\n"
    "                               --from (default: last month); --months month by month\n"
    "  find [FIND OPTIONS]          the payments, purchases and advances that match, the\n"
    "                               latest month first, as Edit > Find lists them\n"
    "CARD is the card's number in the book, counted from 1.\n"
    "\n"
    "Find options (each may be left out; all given must match):\n"
    "  --text T                     T in the item, place or method, letters in any case\n"
    "  --amount A | --amount A..B   the amount A, or from A to B (either end may be left out)\n"
    "  --from YYYY-MM-DD            from that day (by the month and the entry date)\n"
    "  --to YYYY-MM-DD              up to that day\n"
    "  --card CARD                  one card's records\n"
    "  --kind payment,purchase,advance  only these kinds\n"
    "\n"
    "Options:\n"
    "  --csv                write CSV (RFC 4180) instead of tab-separated lines\n"
    "  --today=YYYY-MM-DD   the day the due dates are counted from (default: today)\n"
    "  --help               show this help and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "Exit status: 0 done, 2 the book file cannot be read, 64 wrong arguments,\n"
    "65 a payoff's monthly amount below the cards' minimum payments,\n"
    "74 the output could not be written.\n";

constexpr std::string_view Version = "varnet-report " VARNET_VERSION "\n";
constexpr std::string_view UnreadableBook = "Incompatible or corrupted File.\n";

// The Household windows' questions that the report answers too.
enum class Question { Due, CreditUse, Check, Spending, Payoff, Find };

struct Request {
    std::string bookPath;
    ViewKind view = ViewKind::Overview;
    // Set for a Household question; `view` is then not used.
    std::optional<Question> question;
    QDate today = QDate::currentDate();
    int year = 0;
    int month = 0;
    int card = 0;
    std::string cardText; // as given, for messages
    TableFormat format = TableFormat::Tabs;
    // The spending view's choice (its year and month are `year` and `month`),
    // and the first of its options given, for the message when another view
    // is asked for.
    SpendingChoice spending;
    std::string spendingOption;
    // A payoff's monthly amount, and whether it prints the plans month by month.
    Currency monthly;
    bool payoffMonths = false;
    FindQuery find;
};

struct UsageError {
    std::string reason;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view text)
{
    for (const char c : text)
        if (!isDigit(c))
            return false;
    return !text.empty();
}

int digitsValue(std::string_view digits)
{
    int value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// A four-digit year from 1000 to 9999, the form of every year the program
// offers; other forms would build month keys that name a different card.
std::optional<int> readYear(std::string_view text)
{
    if (text.size() != 4 || !allDigits(text) || text[0] == '0')
        return std::nullopt;
    return digitsValue(text);
}

// YYYY-MM with the month from 01 to 12.
bool readMonth(std::string_view text, Request& request)
{
    if (text.size() != 7 || text[4] != '-' || !allDigits(text.substr(5)))
        return false;
    const auto year = readYear(text.substr(0, 4));
    const int month = digitsValue(text.substr(5));
    if (!year || month < 1 || month > 12)
        return false;
    request.year = *year;
    request.month = month;
    return true;
}

// A card number as digits; numbers beyond any book's cards read as 0, which
// no card has.
std::optional<int> readCard(std::string_view text)
{
    if (!allDigits(text))
        return std::nullopt;
    const auto first = text.find_first_not_of('0');
    if (first == std::string_view::npos)
        return 0;
    text.remove_prefix(first);
    return text.size() > 6 ? 0 : digitsValue(text);
}

std::string inQuotes(std::string_view text) { return "'" + std::string(text) + "'"; }

// The views by the names the command line gives them.
struct NamedView {
    std::string_view name;
    ViewKind view;
};
constexpr NamedView Views[] = {
    {"overview", ViewKind::Overview},         {"year", ViewKind::YearTable},
    {"cards", ViewKind::CardDetails},         {"payments", ViewKind::PaymentDetails},
    {"purchases", ViewKind::PurchaseDetails}, {"advances", ViewKind::AdvanceDetails},
};

std::optional<ViewKind> viewNamed(std::string_view name)
{
    for (const NamedView& named : Views)
        if (named.name == name)
            return named.view;
    return std::nullopt;
}

struct NamedQuestion {
    std::string_view name;
    Question question;
};
constexpr NamedQuestion Questions[] = {
    {"due", Question::Due},       {"credit-use", Question::CreditUse},
    {"check", Question::Check},   {"spending", Question::Spending},
    {"payoff", Question::Payoff}, {"find", Question::Find}};

std::optional<Question> questionNamed(std::string_view name)
{
    for (const NamedQuestion& named : Questions)
        if (named.name == name)
            return named.question;
    return std::nullopt;
}

// --today=YYYY-MM-DD, a day of the calendar.
std::optional<QDate> readToday(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !allDigits(text.substr(5, 2)) ||
        !allDigits(text.substr(8, 2)))
        return std::nullopt;
    const auto year = readYear(text.substr(0, 4));
    if (!year)
        return std::nullopt;
    const QDate day(*year, digitsValue(text.substr(5, 2)), digitsValue(text.substr(8, 2)));
    if (!day.isValid())
        return std::nullopt;
    return day;
}

// payoff MONTHLY [--from YYYY-MM] [--months], the options in any place.
std::optional<UsageError> readPayoff(const std::vector<std::string_view>& rest, Request& request)
{
    constexpr const char* Shape = "payoff needs a monthly amount: payoff MONTHLY [--from YYYY-MM] "
                                  "[--months]";
    // The month the main window opens a book at.
    const QDate lastMonth = request.today.addMonths(-1);
    request.year = lastMonth.year();
    request.month = lastMonth.month();
    std::optional<std::string_view> monthly;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "--months") {
            request.payoffMonths = true;
        } else if (rest[i] == "--from") {
            if (i + 1 == rest.size())
                return UsageError{"--from needs a month: --from YYYY-MM"};
            ++i;
            if (!readMonth(rest[i], request))
                return UsageError{"malformed month " + inQuotes(rest[i]) +
                                  " (expected YYYY-MM, month 01 to 12)"};
        } else if (!monthly) {
            monthly = rest[i];
        } else {
            return UsageError{std::string("too many arguments: ") + Shape};
        }
    }
    if (!monthly)
        return UsageError{Shape};
    const std::optional<Currency> amount = readAmount(*monthly);
    if (!amount)
        return UsageError{"malformed amount " + inQuotes(*monthly) + " (expected a number)"};
    request.monthly = *amount;
    return std::nullopt;
}

// The arguments of a Household question.
std::optional<UsageError> readQuestion(const std::vector<std::string_view>& rest, Request& request)
{
    if (request.question == Question::Payoff)
        return readPayoff(rest, request);
    std::size_t wanted = 0;
    const char* shape = "";
    switch (*request.question) {
    case Question::Due:
        shape = "due takes no arguments";
        break;
    case Question::CreditUse:
        wanted = 1;
        shape = "credit-use needs a month: credit-use YYYY-MM";
        break;
    case Question::Check:
        wanted = 2;
        shape = "check needs a card and a year: check CARD YYYY";
        break;
    case Question::Spending:
        wanted = 1;
        shape = "spending needs a year or a month: spending YYYY[-MM]";
        break;
    case Question::Find:
        shape = "find takes only its options";
        break;
    case Question::Payoff:
        break;
    }
    if (rest.size() != wanted)
        return UsageError{rest.size() < wanted ? shape
                                               : std::string("too many arguments: ") + shape};
    switch (*request.question) {
    case Question::Due:
    case Question::Find:
        return std::nullopt;
    case Question::CreditUse:
        if (!readMonth(rest[0], request))
            return UsageError{"malformed month " + inQuotes(rest[0]) +
                              " (expected YYYY-MM, month 01 to 12)"};
        return std::nullopt;
    case Question::Check: {
        const auto number = readCard(rest[0]);
        if (!number)
            return UsageError{"malformed card number " + inQuotes(rest[0])};
        request.card = *number;
        request.cardText = std::string(rest[0]);
        const auto year = readYear(rest[1]);
        if (!year)
            return UsageError{"malformed year " + inQuotes(rest[1]) + " (expected four digits)"};
        request.year = *year;
        return std::nullopt;
    }
    case Question::Payoff:
        break;
    case Question::Spending:
        if (const auto year = readYear(rest[0])) {
            request.year = *year;
            request.month = 0;
        } else if (!readMonth(rest[0], request)) {
            return UsageError{"malformed year or month " + inQuotes(rest[0]) +
                              " (expected YYYY or YYYY-MM, month 01 to 12)"};
        }
        request.spending.Year = request.year;
        request.spending.Month = request.month;
        return std::nullopt;
    }
    return std::nullopt;
}

// The options that take a value, which may follow as the next argument
// ("--by item") or after '=' ("--by=item").
constexpr std::string_view ValuedOptions[] = {"--by", "--card"};

// The arguments with each valued option given as two joined into one
// ("--by=item"), up to "--".
std::vector<std::string> withValuesJoined(const std::vector<std::string>& arguments)
{
    std::vector<std::string> joined;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            joined.insert(joined.end(), arguments.begin() + std::ptrdiff_t(i), arguments.end());
            break;
        }
        const bool valued = std::find(std::begin(ValuedOptions), std::end(ValuedOptions),
                                      argument) != std::end(ValuedOptions);
        if (valued && i + 1 < arguments.size())
            joined.push_back(argument + "=" + arguments[++i]);
        else
            joined.push_back(argument);
    }
    return joined;
}

// One of the spending view's options; the reason when it is malformed.
std::optional<std::string> readSpendingOption(std::string_view word, Request& request)
{
    if (request.spendingOption.empty())
        request.spendingOption = std::string(word.substr(0, word.find('=')));
    if (word == "--advances") {
        request.spending.Advances = true;
    } else if (word.starts_with("--by=")) {
        const std::string_view by = word.substr(5);
        if (by == "place")
            request.spending.By = SpendingGroup::Place;
        else if (by == "item")
            request.spending.By = SpendingGroup::Item;
        else
            return "malformed grouping " + inQuotes(by) + " (expected place or item)";
    } else if (word.starts_with("--card=")) {
        const auto card = readCard(word.substr(7));
        if (!card)
            return "malformed card number " + inQuotes(word.substr(7));
        request.card = *card;
        request.cardText = std::string(word.substr(7));
        request.spending.Card = *card;
    } else {
        return "option " + inQuotes(word) + " needs a value";
    }
    return std::nullopt;
}

// The book path, the view and its arguments, from the words that are not
// options. Returns the reason when they do not form a request.
std::optional<UsageError> readPositional(const std::vector<std::string_view>& words,
                                         Request& request)
{
    if (words.empty())
        return UsageError{"missing the book file and the view"};
    request.bookPath = std::string(words[0]);
    if (words.size() < 2)
        return UsageError{"missing the view"};
    const std::vector<std::string_view> rest(words.begin() + 2, words.end());
    request.question = questionNamed(words[1]);
    if (request.question)
        return readQuestion(rest, request);
    const auto view = viewNamed(words[1]);
    if (!view)
        return UsageError{"unknown view " + inQuotes(words[1])};
    request.view = *view;

    std::size_t wanted = 0;
    const char* shape = "";
    switch (request.view) {
    case ViewKind::Overview:
        wanted = 1;
        shape = "overview needs a month: overview YYYY-MM";
        break;
    case ViewKind::YearTable:
        wanted = 2;
        shape = "year needs a card and a year: year CARD YYYY";
        break;
    case ViewKind::CardDetails:
        wanted = 0;
        shape = "cards takes no arguments";
        break;
    case ViewKind::PaymentDetails:
    case ViewKind::PurchaseDetails:
    case ViewKind::AdvanceDetails:
        wanted = 2;
        shape = "a details view needs a card and a month: payments|purchases|advances CARD YYYY-MM";
        break;
    }
    if (rest.size() != wanted)
        return UsageError{rest.size() < wanted ? shape
                                               : std::string("too many arguments: ") + shape};

    auto month = [&request](std::string_view text) -> std::optional<UsageError> {
        if (!readMonth(text, request))
            return UsageError{"malformed month " + inQuotes(text) +
                              " (expected YYYY-MM, month 01 to 12)"};
        return std::nullopt;
    };
    auto card = [&request](std::string_view text) -> std::optional<UsageError> {
        const auto number = readCard(text);
        if (!number)
            return UsageError{"malformed card number " + inQuotes(text)};
        request.card = *number;
        request.cardText = std::string(text);
        return std::nullopt;
    };
    switch (request.view) {
    case ViewKind::Overview:
        return month(rest[0]);
    case ViewKind::YearTable: {
        if (auto error = card(rest[0]))
            return error;
        const auto year = readYear(rest[1]);
        if (!year)
            return UsageError{"malformed year " + inQuotes(rest[1]) + " (expected four digits)"};
        request.year = *year;
        return std::nullopt;
    }
    case ViewKind::CardDetails:
        return std::nullopt;
    case ViewKind::PaymentDetails:
    case ViewKind::PurchaseDetails:
    case ViewKind::AdvanceDetails:
        if (auto error = card(rest[0]))
            return error;
        return month(rest[1]);
    }
    return std::nullopt;
}

// The options of the find view, each with its value.
constexpr std::string_view FindOptions[] = {"--text", "--amount", "--from",
                                            "--to",   "--card",   "--kind"};

bool isFindOption(std::string_view word)
{
    return std::find(std::begin(FindOptions), std::end(FindOptions), word) != std::end(FindOptions);
}

struct FindOption {
    std::string_view name;
    std::string_view value;
};

// --amount A or A..B, either end of a range left out for an open one.
bool readAmounts(std::string_view text, FindQuery& query)
{
    const std::size_t dots = text.find("..");
    if (dots == std::string_view::npos) {
        const auto amount = readAmount(text);
        if (!amount)
            return false;
        query.AmountFrom = query.AmountTo = *amount;
        return true;
    }
    const std::string_view from = text.substr(0, dots);
    const std::string_view to = text.substr(dots + 2);
    if (from.empty() && to.empty())
        return false;
    if (!from.empty() && !(query.AmountFrom = readAmount(from)))
        return false;
    if (!to.empty() && !(query.AmountTo = readAmount(to)))
        return false;
    return true;
}

// --kind payment,purchase,advance: the kinds named, each once or more.
bool readKinds(std::string_view text, FindQuery& query)
{
    query.Payments = query.Purchases = query.Advances = false;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view kind = text.substr(0, comma);
        if (kind == "payment")
            query.Payments = true;
        else if (kind == "purchase")
            query.Purchases = true;
        else if (kind == "advance")
            query.Advances = true;
        else
            return false;
        if (comma == std::string_view::npos)
            return true;
        text.remove_prefix(comma + 1);
    }
}

std::optional<UsageError> readFindOptions(const std::vector<FindOption>& options, Request& request)
{
    FindQuery& query = request.find;
    for (const FindOption& option : options) {
        const std::string_view value = option.value;
        if (option.name == "--text") {
            query.Words = toAnsi(QString::fromUtf8(value.data(), qsizetype(value.size())));
        } else if (option.name == "--amount") {
            if (!readAmounts(value, query))
                return UsageError{"malformed amount " + inQuotes(value) + " (expected A or A..B)"};
        } else if (option.name == "--from" || option.name == "--to") {
            const auto day = readToday(value);
            if (!day)
                return UsageError{"malformed day " + inQuotes(value) + " (expected YYYY-MM-DD)"};
            (option.name == "--from" ? query.From : query.To) = *day;
        } else if (option.name == "--card") {
            const auto number = readCard(value);
            if (!number)
                return UsageError{"malformed card number " + inQuotes(value)};
            request.card = *number;
            request.cardText = std::string(value);
            query.Card = *number;
        } else if (!readKinds(value, query)) {
            return UsageError{"malformed kinds " + inQuotes(value) +
                              " (expected payment, purchase, advance, separated by commas)"};
        }
    }
    return std::nullopt;
}

int usageError(std::string& err, std::string_view reason)
{
    err += "varnet-report: ";
    err += reason;
    err += '\n';
    err += Usage;
    return ExitUsage;
}

// Keeps the records of the given month keys. Nearly every record of a book
// has another key; the read's screen turns most of them down by their year
// and month, and asks the exact look-up about the rest.
KeyTest keysAmong(const std::vector<Text>& keys)
{
    auto wanted = std::make_shared<KeyMap<bool>>();
    auto screen = std::make_shared<KeyScreen>();
    wanted->clear(keys.size());
    for (const Text& key : keys) {
        bool added = false;
        wanted->entry(key, added) = true;
        screen->add(key);
    }
    return KeyTest([wanted](std::string_view key) { return wanted->find(key) != nullptr; },
                   std::move(screen));
}

// Keeps the records of card `card` in `year` and the years before, the most
// a statement check looks at. Keys are tested by their characters, without
// building one per record: the year's four digits, then the card's digits as
// monthKey writes them, then two digits.
KeyTest cardUpToYear(int card, int year)
{
    const Text sample = monthKey(year, card, 1);
    const Text yearDigits = sample.substr(0, 4);
    const Text cardDigits = sample.substr(4, sample.size() - 6);
    return [=](std::string_view key) {
        if (key.size() != sample.size() || key.substr(4, cardDigits.size()) != cardDigits)
            return false;
        for (const std::size_t i : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(3),
                                    key.size() - 2, key.size() - 1})
            if (!isDigit(key[i]))
                return false;
        return key.substr(0, 4) <= std::string_view(yearDigits);
    };
}

// The records a Household question looks at: the month keys of its cards and
// months. (A statement check reads its own way: readCheckBook.)
RecordFilter questionFilter(const Request& request)
{
    switch (*request.question) {
    case Question::Due:
        return [&request](const Table<CardRecord>& cards) {
            return keysAmong(dueDateKeys(cards, request.today));
        };
    case Question::CreditUse:
        return [&request](const Table<CardRecord>& cards) {
            std::vector<Text> keys;
            for (int n = 1; n <= cards.count(); ++n)
                keys.push_back(monthKey(request.year, n, request.month));
            return keysAmong(keys);
        };
    case Question::Spending:
        return [&request](const Table<CardRecord>& cards) {
            return keysAmong(spendingKeys(cards, request.spending));
        };
    case Question::Payoff:
        // Every balance up to the starting month: a card's last statement
        // may lie years back.
        return [&request](const Table<CardRecord>&) {
            const int last = request.year * 12 + request.month - 1;
            return KeyTest([last](std::string_view key) {
                const std::optional<MonthKeyParts> parts = readMonthKey(key);
                return parts && parts->Year * 12 + parts->Month - 1 <= last;
            });
        };
    case Question::Check:
    case Question::Find:
        break;
    }
    return {};
}

// The book file the request names, by the argument's own bytes, keeping the
// records `filter` asks for.
Result<CardBook> readFiltered(const Request& request, const RecordFilter& filter)
{
    Result<BookFileRead> read =
        readBookFile(QByteArray::fromStdString(request.bookPath), filter, Hashing::Skip);
    if (!read)
        return Result<CardBook>::failure(read.error());
    return std::move(read.value().book);
}

// A statement check needs the last balance entered before its year and the
// records of every month after it. The first read keeps the year and the
// December before, where that balance normally is, and notes whether the card
// has records of any earlier month. Only when the December has no balance
// entered and there are such records is the card read again with every year
// up to the check's: the balance may then lie years back.
Result<CardBook> readCheckBook(const Request& request)
{
    const Text december = monthKey(request.year - 1, request.card, 12);
    auto earlierRecords = std::make_shared<bool>(false);
    Result<CardBook> read =
        readFiltered(request, [&request, &december, earlierRecords](const Table<CardRecord>&) {
            std::vector<Text> keys{december};
            for (int m = 1; m <= 12; ++m)
                keys.push_back(monthKey(request.year, request.card, m));
            KeyTest shown = keysAmong(keys);
            KeyTest upToTheYearBefore = cardUpToYear(request.card, request.year - 1);
            return [shown = std::move(shown), upToTheYearBefore = std::move(upToTheYearBefore),
                    december, earlierRecords](std::string_view key) {
                if (shown(key))
                    return true;
                if (!*earlierRecords && key != december && upToTheYearBefore(key))
                    *earlierRecords = true;
                return false;
            };
        });
    if (!read || !*earlierRecords)
        return read;
    FigureIndex index;
    if (isBalanceEntered(index.figures(read.value(), december, request.card)))
        return read;
    return readFiltered(request, [&request](const Table<CardRecord>&) {
        return cardUpToYear(request.card, request.year);
    });
}

// The book as far as the view needs it: its cards, and the records of the
// month keys the view shows. A view of a few keys then costs one pass over the
// file, read in chunks, and memory for those keys' records only, and it shows
// the same figures as it would from the whole book, since every record of its
// keys is there. The file is named by the argument's own bytes, so any name
// the system has can be read.
Result<CardBook> readBook(const Request& request)
{
    if (request.question == Question::Check)
        return readCheckBook(request);
    if (request.question)
        return readFiltered(request, questionFilter(request));
    RecordFilter filter;
    switch (request.view) {
    case ViewKind::Overview:
        filter = [&request](const Table<CardRecord>& cards) {
            std::vector<Text> keys;
            for (int n = 1; n <= cards.count(); ++n)
                keys.push_back(monthKey(request.year, n, request.month));
            return keysAmong(keys);
        };
        break;
    case ViewKind::YearTable:
        filter = [&request](const Table<CardRecord>&) {
            std::vector<Text> keys;
            for (int m = 1; m <= 12; ++m)
                keys.push_back(monthKey(request.year, request.card, m));
            return keysAmong(keys);
        };
        break;
    case ViewKind::CardDetails:
        filter = [](const Table<CardRecord>&) {
            return KeyTest([](std::string_view) { return false; });
        };
        break;
    case ViewKind::PaymentDetails:
    case ViewKind::PurchaseDetails:
    case ViewKind::AdvanceDetails:
        filter = [&request](const Table<CardRecord>&) {
            return keysAmong({monthKey(request.year, request.card, request.month)});
        };
        break;
    }
    return readFiltered(request, filter);
}

GridView viewOf(const CardBook& book, const Request& request)
{
    FigureIndex index;
    if (request.question) {
        switch (*request.question) {
        case Question::Due:
            return gridViewOf(dueDates(book, index, request.today));
        case Question::CreditUse:
            return gridViewOf(creditUse(book, index, request.year, request.month));
        case Question::Check:
            return gridViewOf(statementCheck(book, index, request.card, request.year));
        case Question::Spending:
            return gridViewOf(spending(book, index, request.spending));
        case Question::Payoff:
            break;
        case Question::Find:
            return findRecords(book, request.find).View;
        }
    }
    return buildView(book, index, request.view, request.year, request.month, request.card);
}

} // namespace

int runReport(const std::vector<std::string>& arguments, std::string& out, std::string& err)
{
    Request request;
    std::vector<std::string_view> words;
    bool optionsEnded = false;
    std::optional<std::string> badOption;
    std::optional<std::string> badDay;
    std::optional<std::string> badSpendingOption;
    std::vector<std::string_view> viewOptions;
    bool fromValueNext = false;
    std::vector<FindOption> findOptions;
    std::optional<std::string> valueMissing;
    // --from and --card are the find view's when it is asked for, else the
    // payoff's and the spending view's.
    const bool findView = std::find(arguments.begin(), arguments.end(), "find") != arguments.end();
    // The words below look into these arguments.
    const std::vector<std::string> joined = withValuesJoined(arguments);
    for (std::size_t i = 0; i < joined.size(); ++i) {
        const std::string& argument = joined[i];
        const std::string_view word = argument;
        const std::size_t equals = word.find('=');
        const std::string_view name = word.substr(0, equals);
        if (std::exchange(fromValueNext, false)) {
            viewOptions.push_back(word);
        } else if (optionsEnded || word.size() < 2 || word[0] != '-') {
            words.push_back(word);
        } else if (isFindOption(name) && (findView || (name != "--from" && name != "--card"))) {
            // The value is the next argument whatever it looks like (a text
            // may start with '-'), or what follows '='.
            if (equals != std::string_view::npos)
                findOptions.push_back({name, word.substr(equals + 1)});
            else if (i + 1 < joined.size())
                findOptions.push_back({word, joined[++i]});
            else if (!valueMissing)
                valueMissing = argument;
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word == "--help") {
            out += Usage;
            return ExitOk;
        } else if (word == "--version") {
            out += Version;
            return ExitOk;
        } else if (word == "--from" || word == "--months") {
            // A payoff's own, read with its arguments wherever they stand.
            viewOptions.push_back(word);
            fromValueNext = word == "--from";
            continue;
        } else if (word == "--csv") {
            request.format = TableFormat::Csv;
        } else if (word.starts_with("--today=")) {
            const auto today = readToday(word.substr(8));
            if (today)
                request.today = *today;
            else if (!badDay)
                badDay = std::string(word.substr(8));
        } else if (word == "--advances" || word == "--by" || word.starts_with("--by=") ||
                   word == "--card" || word.starts_with("--card=")) {
            if (auto problem = readSpendingOption(word, request); problem && !badSpendingOption)
                badSpendingOption = std::move(problem);
        } else if (!badOption) {
            badOption = argument;
        }
    }
    if (badOption)
        return usageError(err, "unknown option " + inQuotes(*badOption));
    if (badDay)
        return usageError(err, "malformed day " + inQuotes(*badDay) + " (expected YYYY-MM-DD)");
    if (badSpendingOption)
        return usageError(err, *badSpendingOption);
    if (valueMissing)
        return usageError(err, "option " + inQuotes(*valueMissing) + " needs a value");
    if (words.size() >= 2)
        words.insert(words.end(), viewOptions.begin(), viewOptions.end());
    if (const auto error = readPositional(words, request))
        return usageError(err, error->reason);
    if (!request.spendingOption.empty() && request.question != Question::Spending)
        return usageError(err, "option " + inQuotes(request.spendingOption) +
                                   " is only for the spending view");
    if (request.question == Question::Find) {
        if (const auto error = readFindOptions(findOptions, request))
            return usageError(err, error->reason);
    } else if (!findOptions.empty()) {
        return usageError(err, "option " + inQuotes(findOptions.front().name) +
                                   " belongs to the find view");
    }

    const Result<CardBook> read = readBook(request);
    if (!read) {
        err += UnreadableBook;
        err += "varnet-report: ";
        err += read.error().toStdString();
        err += '\n';
        return ExitUnreadableBook;
    }
    const CardBook& book = read.value();
    const bool namesACard = request.question ? *request.question == Question::Check ||
                                                   ((*request.question == Question::Spending ||
                                                     *request.question == Question::Find) &&
                                                    !request.cardText.empty())
                                             : !showsAllCards(request.view);
    if (namesACard && !book.Cards.contains(request.card)) {
        const int count = book.Cards.count();
        return usageError(err, "card " + request.cardText + " does not exist (the book has " +
                                   std::to_string(count) + (count == 1 ? " card)" : " cards)"));
    }
    if (request.question == Question::Payoff) {
        FigureIndex index;
        const PayoffAnswer answer =
            payoffAnswer(payoffStart(book, index, request.year, request.month), request.monthly);
        if (answer.Refusal) {
            err += "varnet-report: " + *answer.Refusal + '\n';
            return ExitRefused;
        }
        out += writeTable(request.payoffMonths ? answer.Months : answer.Summary, request.format);
        return ExitOk;
    }
    out += writeTable(viewOf(book, request), request.format);
    return ExitOk;
}

} // namespace varnet
