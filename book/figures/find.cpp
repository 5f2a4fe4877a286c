#include "book/figures/find.h"

#include "book/records/format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace varnet {

namespace {

constexpr std::string_view AmountPattern = "#,##0.00";

// Windows-1252 letters to their small form: A-Z, the accented capitals from
// 0xC0 to 0xDE but the multiplication sign, and Š, Œ, Ž, Ÿ.
constexpr std::array<unsigned char, 256> SmallLetters = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[std::size_t(c)] = static_cast<unsigned char>(c);
    for (int c = 'A'; c <= 'Z'; ++c)
        table[std::size_t(c)] = static_cast<unsigned char>(c + 32);
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7)
            table[std::size_t(c)] = static_cast<unsigned char>(c + 32);
    table[0x8A] = 0x9A;
    table[0x8C] = 0x9C;
    table[0x8E] = 0x9E;
    table[0x9F] = 0xFF;
    return table;
}();

unsigned char small(char c) { return SmallLetters[static_cast<unsigned char>(c)]; }

Text smallText(std::string_view text)
{
    Text out(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(small(text[i]));
    return out;
}

// The words looked for, in small letters, with the two forms their first
// letter may take in a text.
class Words {
public:
    explicit Words(std::string_view words)
        : m_small(smallText(words))
    {
        if (m_small.empty())
            return;
        const auto first = static_cast<unsigned char>(m_small[0]);
        std::uint64_t capital = first;
        for (int c = 0; c < 256; ++c)
            if (c != first && SmallLetters[std::size_t(c)] == first)
                capital = std::uint64_t(c);
        m_firsts[0] = first * Ones;
        m_firsts[1] = capital * Ones;
    }

    bool empty() const { return m_small.empty(); }

    // True when the words are a part of `text`, letters compared without case.
    // The places where the first letter stands are found eight bytes at a
    // time; only there are the other letters compared.
    bool inText(std::string_view text) const
    {
        const std::size_t length = m_small.size();
        if (text.size() < length)
            return false;
        const std::size_t last = text.size() - length; // the last place they can start
        for (std::size_t at = 0; at <= last; at += 8) {
            const std::uint64_t eight = bytesAt(text, at);
            // A high bit in each byte that may equal one of the two firsts;
            // a byte flagged wrongly is sorted out by the comparison.
            std::uint64_t places = zeroBytes(eight ^ m_firsts[0]) | zeroBytes(eight ^ m_firsts[1]);
            while (places != 0) {
                const std::size_t place = at + std::size_t(std::countr_zero(places)) / 8;
                places &= places - 1;
                if (place > last)
                    return false;
                if (matchesAt(text, place))
                    return true;
            }
        }
        return false;
    }

private:
    static constexpr std::uint64_t Ones = 0x0101010101010101;
    static constexpr std::uint64_t Highs = 0x8080808080808080;

    // Up to eight bytes of `text` from `at`, the first in the lowest byte and
    // 0 beyond the text's end. Whole words are read, so that the word is not
    // put together in memory byte by byte and read back at once.
    static std::uint64_t bytesAt(std::string_view text, std::size_t at)
    {
        const std::size_t rest = text.size() - at;
        std::uint64_t eight = 0;
        if (rest >= 8 || text.size() >= 8) {
            // The last eight bytes when fewer remain, moved down.
            const std::size_t from = rest >= 8 ? at : text.size() - 8;
            std::memcpy(&eight, text.data() + from, 8);
            if constexpr (std::endian::native == std::endian::big)
                eight = __builtin_bswap64(eight);
            if (rest < 8)
                eight >>= (8 - rest) * 8;
            return eight;
        }
        for (std::size_t i = 0; i < rest; ++i)
            eight |= std::uint64_t(static_cast<unsigned char>(text[at + i])) << (8 * i);
        return eight;
    }

    // The high bit of every byte of `v` that is 0, and perhaps of some bytes
    // above such a byte.
    static std::uint64_t zeroBytes(std::uint64_t v) { return (v - Ones) & ~v & Highs; }

    bool matchesAt(std::string_view text, std::size_t place) const
    {
        for (std::size_t k = 0; k < m_small.size(); ++k)
            if (small(text[place + k]) != static_cast<unsigned char>(m_small[k]))
                return false;
        return true;
    }

    Text m_small;
    std::array<std::uint64_t, 2> m_firsts{};
};

bool isBlank(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// The parts of a month key, as readMonthKey reads them. The usual key, nine
// digits of a year from 1000, is read here at once; readMonthKey reads the
// others.
std::optional<MonthKeyParts> monthKeyParts(std::string_view key)
{
    if (key.size() != 9 || key[0] == '0')
        return readMonthKey(key);
    int digits[9];
    for (std::size_t i = 0; i < 9; ++i) {
        digits[i] = key[i] - '0';
        if (digits[i] < 0 || digits[i] > 9)
            return std::nullopt;
    }
    return MonthKeyParts{digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3],
                         digits[4] * 100 + digits[5] * 10 + digits[6], digits[7] * 10 + digits[8]};
}

// Months counted from year 0, so that months of different years compare.
std::int64_t monthNumber(int year, int month) { return std::int64_t(year) * 12 + (month - 1); }

struct Match {
    FoundRecord record;
    std::int64_t month = 0;
    // The entry date's day number, or the lowest value when it does not read,
    // so that such records come last in their month.
    std::int64_t day = 0;
};

class Finder {
public:
    Finder(const CardBook& book, const FindQuery& query)
        : m_book(book)
        , m_query(query)
        , m_words(query.Words)
    {
        if (query.From)
            m_fromMonth = monthNumber(query.From->year(), query.From->month());
        if (query.To)
            m_toMonth = monthNumber(query.To->year(), query.To->month());
    }

    bool amountMatches(Currency amount) const
    {
        return (!m_query.AmountFrom || amount >= *m_query.AmountFrom) &&
               (!m_query.AmountTo || amount <= *m_query.AmountTo);
    }
    bool wordsMatch(std::string_view first, std::string_view second) const
    {
        return m_words.empty() || m_words.inText(first) || m_words.inText(second);
    }

    // The record of `key` and entry date `date` when its card and dates
    // match; false otherwise.
    bool keyMatches(std::string_view key, std::string_view date, Match& match) const
    {
        const std::optional<MonthKeyParts> parts = monthKeyParts(key);
        if (!parts || parts->Month < 1 || parts->Month > 12 || !m_book.Cards.contains(parts->Card))
            return false;
        if (m_query.Card != 0 && parts->Card != m_query.Card)
            return false;
        match.month = monthNumber(parts->Year, parts->Month);
        if (match.month < m_fromMonth || match.month > m_toMonth)
            return false;
        const std::optional<QDate> day = readEntryDay(date, parts->Year);
        if (day && ((m_query.From && *day < *m_query.From) || (m_query.To && *day > *m_query.To)))
            return false;
        match.day = day ? day->toJulianDay() : std::numeric_limits<std::int64_t>::min();
        match.record.Card = parts->Card;
        match.record.Year = parts->Year;
        match.record.Month = parts->Month;
        return true;
    }

    template <typename Record, typename Texts>
    void search(const Table<Record>& table, DetailsKind kind, Texts texts)
    {
        int position = 0;
        for (const Record& record : table) {
            ++position;
            if (!amountMatches(record.Amount))
                continue;
            const auto [first, second] = texts(record);
            if (!wordsMatch(first, second) || isPlaceholder(record))
                continue;
            Match match;
            if (!keyMatches(record.Key, record.EntryDate, match))
                continue;
            match.record.Kind = kind;
            match.record.Position = position;
            m_matches.push_back(match);
        }
    }

    std::vector<Match>& matches() { return m_matches; }

private:
    const CardBook& m_book;
    const FindQuery& m_query;
    Words m_words;
    std::int64_t m_fromMonth = std::numeric_limits<std::int64_t>::min();
    std::int64_t m_toMonth = std::numeric_limits<std::int64_t>::max();
    std::vector<Match> m_matches;
};

using TextPair = std::pair<std::string_view, std::string_view>;

Text countText(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " record" : " records");
}

} // namespace

bool isPlaceholder(const PaymentRecord& record)
{
    return record.Amount.isZero() && isBlank(record.Method) && isBlank(record.Place);
}

bool isPlaceholder(const PurchaseRecord& record)
{
    return record.Amount.isZero() && isBlank(record.Item) && isBlank(record.Place);
}

bool isPlaceholder(const AdvanceRecord& record)
{
    return record.Amount.isZero() && isBlank(record.Place);
}

std::optional<QDate> readEntryDay(std::string_view text, int nearYear)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // The three parts between the slashes, each of digits only.
    std::array<int, 3> values{};
    std::array<std::size_t, 3> lengths{};
    std::size_t part = 0;
    for (const char c : text) {
        if (c == '/') {
            if (++part == 3)
                return std::nullopt;
        } else if (c >= '0' && c <= '9') {
            if (++lengths[part] > 4)
                return std::nullopt;
            values[part] = values[part] * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    if (part != 2 || lengths[0] < 1 || lengths[0] > 2 || lengths[1] < 1 || lengths[1] > 2 ||
        (lengths[2] != 2 && lengths[2] != 4))
        return std::nullopt;
    int year = values[2];
    if (lengths[2] == 2) {
        year += nearYear - ((nearYear % 100) + 100) % 100;
        if (year > nearYear + 49)
            year -= 100;
        else if (year < nearYear - 50)
            year += 100;
    }
    const QDate day(year, values[0], values[1]);
    if (!day.isValid())
        return std::nullopt;
    return day;
}

FindView findRecords(const CardBook& book, const FindQuery& query)
{
    Finder finder(book, query);
    if (query.Card == 0 || book.Cards.contains(query.Card)) {
        if (query.Payments)
            finder.search(book.Payments, DetailsKind::Payments,
                          [](const PaymentRecord& r) { return TextPair(r.Method, r.Place); });
        if (query.Purchases)
            finder.search(book.Purchases, DetailsKind::Purchases,
                          [](const PurchaseRecord& r) { return TextPair(r.Item, r.Place); });
        if (query.Advances)
            finder.search(book.Advances, DetailsKind::Advances, [](const AdvanceRecord& r) {
                return TextPair(std::string_view(), r.Place);
            });
    }

    std::vector<Match>& matches = finder.matches();
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        if (a.month != b.month)
            return a.month > b.month;
        if (a.day != b.day)
            return a.day > b.day;
        if (a.record.Card != b.record.Card)
            return a.record.Card < b.record.Card;
        if (a.record.Kind != b.record.Kind)
            return a.record.Kind < b.record.Kind;
        return a.record.Position < b.record.Position;
    });

    std::vector<Text> labels;
    labels.reserve(std::size_t(book.Cards.count()));
    for (const CardRecord& card : book.Cards)
        labels.push_back(cardLabel(card, "  "));

    FindView found;
    found.View.Headings =
        headingsOf({"Credit Card", "Date", "Kind", "Amount", "Item / Method", "Location"});
    found.View.Rows.reserve(matches.size());
    found.Records.reserve(matches.size());
    Figure payments;
    Figure charges;
    bool anyPayment = false;
    bool anyCharge = false;
    for (const Match& match : matches) {
        const FoundRecord& record = match.record;
        const Text& label = labels[std::size_t(record.Card - 1)];
        std::vector<Text> row;
        switch (record.Kind) {
        case DetailsKind::Payments: {
            const PaymentRecord& r = book.Payments.at(record.Position);
            row = {label,
                   rightTrimmed(r.EntryDate),
                   "Payment",
                   formatNumber(r.Amount, AmountPattern),
                   rightTrimmed(r.Method),
                   rightTrimmed(r.Place)};
            payments += r.Amount;
            anyPayment = true;
            break;
        }
        case DetailsKind::Purchases: {
            const PurchaseRecord& r = book.Purchases.at(record.Position);
            row = {label,
                   rightTrimmed(r.EntryDate),
                   "Purchase",
                   formatNumber(r.Amount, AmountPattern),
                   rightTrimmed(r.Item),
                   rightTrimmed(r.Place)};
            charges += r.Amount;
            anyCharge = true;
            break;
        }
        case DetailsKind::Advances: {
            const AdvanceRecord& r = book.Advances.at(record.Position);
            row = {label,     rightTrimmed(r.EntryDate),
                   "Advance", formatNumber(r.Amount, AmountPattern),
                   Text(),    rightTrimmed(r.Place)};
            charges += r.Amount;
            anyCharge = true;
            break;
        }
        }
        found.View.Rows.push_back(std::move(row));
        found.Records.push_back(record);
    }

    found.Summary = countText(matches.size());
    if (anyPayment && anyCharge)
        found.Summary += ", total payments " + formatNumber(payments, AmountPattern) +
                         ", total charges " + formatNumber(charges, AmountPattern);
    else
        found.Summary += ", total " + formatNumber(payments + charges, AmountPattern);
    return found;
}

} // namespace varnet
