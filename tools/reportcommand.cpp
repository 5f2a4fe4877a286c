#include "tools/reportcommand.h"

#include "book/bookfile.h"
#include "book/cardbook.h"
#include "book/figures.h"
#include "book/keymap.h"

#include <QFile>
#include <QString>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace varnet {

namespace {

constexpr std::string_view Usage =
    "Usage: varnet-report [--csv] BOOK.VNT VIEW [ARGUMENTS]\n"
    "Prints one view of a Varnet card book, as the main window shows it.\n"
    "\n"
    "Views:\n"
    "  overview YYYY-MM             all cards' figures of a month, with totals\n"
    "  year CARD YYYY               one card's twelve months of a year, with totals\n"
    "  cards                        the account and institution data of all cards\n"
    "  payments CARD YYYY-MM        one card's payments of a month\n"
    "  purchases CARD YYYY-MM       one card's purchases of a month\n"
    "  advances CARD YYYY-MM        one card's cash advances of a month\n"
    "CARD is the card's number in the book, counted from 1.\n"
    "\n"
    "Options:\n"
    "  --csv      write CSV (RFC 4180) instead of tab-separated lines\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 done, 2 the book file cannot be read, 64 wrong arguments,\n"
    "74 the output could not be written.\n";

constexpr std::string_view Version = "varnet-report 1.0\n";
constexpr std::string_view UnreadableBook = "Incompatible or corrupted File.\n";

struct Request {
    std::string bookPath;
    ViewKind view = ViewKind::Overview;
    int year = 0;
    int month = 0;
    int card = 0;
    std::string cardText; // as given, for messages
    TableFormat format = TableFormat::Tabs;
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
    const auto view = viewNamed(words[1]);
    if (!view)
        return UsageError{"unknown view " + inQuotes(words[1])};
    request.view = *view;

    const std::vector<std::string_view> rest(words.begin() + 2, words.end());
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

int usageError(std::string& err, std::string_view reason)
{
    err += "varnet-report: ";
    err += reason;
    err += '\n';
    err += Usage;
    return ExitUsage;
}

// Keeps the records of the given month keys.
KeyTest keysAmong(const std::vector<Text>& keys)
{
    KeyMap<bool> wanted;
    wanted.clear(keys.size());
    for (const Text& key : keys) {
        bool added = false;
        wanted.entry(key, added) = true;
    }
    return
        [wanted = std::move(wanted)](std::string_view key) { return wanted.find(key) != nullptr; };
}

// The book as far as the view needs it: its cards, and the records of the
// month keys the view shows. A view of a few keys then costs one pass over the
// mapped file and memory for those keys' records only, and it shows the same
// figures as it would from the whole book, since every record of its keys is
// there.
Result<CardBook> readBook(const Request& request)
{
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
    return readMappedCardBook(QFile::decodeName(QByteArray::fromStdString(request.bookPath)),
                              filter);
}

GridView viewOf(const CardBook& book, const Request& request)
{
    FigureIndex index;
    return buildView(book, index, request.view, request.year, request.month, request.card);
}

} // namespace

int runReport(const std::vector<std::string>& arguments, std::string& out, std::string& err)
{
    Request request;
    std::vector<std::string_view> words;
    bool optionsEnded = false;
    std::optional<std::string> badOption;
    for (const std::string& argument : arguments) {
        const std::string_view word = argument;
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            words.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word == "--help") {
            out += Usage;
            return ExitOk;
        } else if (word == "--version") {
            out += Version;
            return ExitOk;
        } else if (word == "--csv") {
            request.format = TableFormat::Csv;
        } else if (!badOption) {
            badOption = argument;
        }
    }
    if (badOption)
        return usageError(err, "unknown option " + inQuotes(*badOption));
    if (const auto error = readPositional(words, request))
        return usageError(err, error->reason);

    const Result<CardBook> read = readBook(request);
    if (!read) {
        err += UnreadableBook;
        return ExitUnreadableBook;
    }
    const CardBook& book = read.value();
    if (!showsAllCards(request.view) && !book.Cards.contains(request.card)) {
        const int count = book.Cards.count();
        return usageError(err, "card " + request.cardText + " does not exist (the book has " +
                                   std::to_string(count) + (count == 1 ? " card)" : " cards)"));
    }
    out += writeTable(viewOf(book, request), request.format);
    return ExitOk;
}

} // namespace varnet
