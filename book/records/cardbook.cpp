#include "book/records/cardbook.h"

#include <array>
#include <charconv>

namespace varnet {

void CardBook::clear()
{
    Cards.clear();
    Payments.clear();
    Purchases.clear();
    Advances.clear();
    Balances.clear();
}

namespace {

void appendPadded(Text& out, int value, int width)
{
    std::array<char, 16> digits{};
    auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    (void)ec;
    const auto length = static_cast<int>(end - digits.data());
    if (value >= 0)
        for (int i = length; i < width; ++i)
            out.push_back('0');
    out.append(digits.data(), end);
}

} // namespace

Text monthKey(int year, int card, int month)
{
    Text key;
    key.reserve(12);
    appendPadded(key, year, 0);
    appendPadded(key, card, 3);
    appendPadded(key, month, 2);
    return key;
}

int cardOfKey(std::string_view key)
{
    const std::optional<MonthKeyParts> parts = readMonthKey(key);
    return parts ? parts->Card : 0;
}

std::optional<MonthKeyParts> readMonthKey(std::string_view key)
{
    constexpr std::size_t YearDigits = 4;
    constexpr std::size_t MonthDigits = 2;
    constexpr std::size_t MaxCardDigits = 9; // every such number fits an int
    if (key.size() < YearDigits + 3 + MonthDigits ||
        key.size() > YearDigits + MaxCardDigits + MonthDigits)
        return std::nullopt;
    const auto number = [&key](std::size_t from, std::size_t to) {
        int value = 0;
        for (std::size_t i = from; i < to; ++i) {
            const char c = key[i];
            if (c < '0' || c > '9')
                return -1;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const std::size_t monthAt = key.size() - MonthDigits;
    MonthKeyParts parts;
    parts.Year = number(0, YearDigits);
    parts.Card = number(YearDigits, monthAt);
    parts.Month = number(monthAt, key.size());
    if (parts.Year < 0 || parts.Card < 0 || parts.Month < 0)
        return std::nullopt;
    // A year or a long card number written with a leading 0 is no key monthKey
    // builds.
    if (monthKey(parts.Year, parts.Card, parts.Month) != key)
        return std::nullopt;
    return parts;
}

Text cardKindName(int kind)
{
    switch (kind) {
    case KindVisa:
        return "Visa";
    case KindMasterCard:
        return "MC";
    case KindDiscover:
        return "Discover";
    case KindAmericanExpress:
        return "American Express";
    default:
        return {};
    }
}

Text monthName(int month)
{
    static constexpr std::array<std::string_view, 12> names = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    if (month < 1 || month > 12)
        return {};
    return Text(names[static_cast<std::size_t>(month - 1)]);
}

Text rightTrimmed(std::string_view text)
{
    const auto end = text.find_last_not_of(' ');
    if (end == std::string_view::npos)
        return {};
    return Text(text.substr(0, end + 1));
}

Text cardLabel(const CardRecord& card, std::string_view separator)
{
    switch (card.CardKind) {
    case KindDiscover:
    case KindAmericanExpress:
        return cardKindName(card.CardKind);
    case KindStore:
        return rightTrimmed(card.Institution);
    default:
        return cardFullLabel(card, separator);
    }
}

Text cardFullLabel(const CardRecord& card, std::string_view separator)
{
    Text label = rightTrimmed(card.Institution);
    label.append(separator);
    label.append(cardKindName(card.CardKind));
    return label;
}

} // namespace varnet
