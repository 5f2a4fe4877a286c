#include "book/records/format.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>

namespace varnet {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

constexpr std::array<std::uint64_t, 5> PowersOfTen = {1, 10, 100, 1000, 10000};

// The pieces of a number as typed: sign, integer digits (grouping commas still
// in them) and decimal digits.
struct NumberText {
    bool negative = false;
    std::string_view integer;
    std::string_view fraction;
};

bool isDigits(std::string_view s, std::size_t from, std::size_t count)
{
    if (from + count > s.size())
        return false;
    for (std::size_t i = from; i < from + count; ++i)
        if (!isDigit(s[i]))
            return false;
    return true;
}

// Finds the longest leading part of `s` that is a number: an optional sign,
// then digits either plain or grouped in threes by commas (1,234,567), then
// optionally a point and decimals. At least one digit must be present. Returns
// the length of that part (0 when there is none) and its pieces.
std::size_t scanNumber(std::string_view s, NumberText& number)
{
    std::size_t i = 0;
    number = {};
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        number.negative = s[i] == '-';
        ++i;
    }
    const std::size_t intStart = i;
    while (i < s.size() && isDigit(s[i]))
        ++i;
    const std::size_t firstRun = i - intStart;
    if (firstRun >= 1 && firstRun <= 3) {
        while (i < s.size() && s[i] == ',' && isDigits(s, i + 1, 3))
            i += 4;
    }
    std::size_t end = firstRun > 0 ? i : 0;
    number.integer = s.substr(intStart, i - intStart);

    // A group followed straight by another digit ends the number there.
    if (i < s.size() && s[i] == '.') {
        const std::size_t fracStart = i + 1;
        std::size_t j = fracStart;
        while (j < s.size() && isDigit(s[j]))
            ++j;
        if (firstRun > 0 || j > fracStart) {
            number.fraction = s.substr(fracStart, j - fracStart);
            end = j;
        }
    }
    if (end == 0)
        number = {};
    return end;
}

// The number rounded to `decimals` decimals (halves to even) as an unsigned
// count of 10^-decimals units. False when it does not fit in 64 bits.
bool scaledMagnitude(const NumberText& number, int decimals, std::uint64_t& out)
{
    std::uint64_t value = 0;
    auto push = [&value](char digit) {
        return !__builtin_mul_overflow(value, std::uint64_t(10), &value) &&
               !__builtin_add_overflow(value, std::uint64_t(digit - '0'), &value);
    };
    for (const char c : number.integer)
        if (c != ',' && !push(c))
            return false;
    const auto wanted = static_cast<std::size_t>(decimals);
    for (std::size_t k = 0; k < wanted; ++k)
        if (!push(k < number.fraction.size() ? number.fraction[k] : '0'))
            return false;

    if (number.fraction.size() > wanted) {
        const char next = number.fraction[wanted];
        bool beyondHalf = false;
        for (std::size_t k = wanted + 1; k < number.fraction.size(); ++k)
            beyondHalf = beyondHalf || number.fraction[k] != '0';
        const bool up = next > '5' || (next == '5' && (beyondHalf || value % 2 == 1));
        if (up && __builtin_add_overflow(value, std::uint64_t(1), &value))
            return false;
    }
    out = value;
    return true;
}

std::optional<Currency> toCurrency(const NumberText& number)
{
    std::uint64_t magnitude = 0;
    if (!scaledMagnitude(number, 4, magnitude))
        return std::nullopt;
    constexpr auto maxPositive =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (number.negative) {
        if (magnitude > maxPositive + 1)
            return std::nullopt;
        return Currency::fromRaw(static_cast<std::int64_t>(std::uint64_t(0) - magnitude));
    }
    if (magnitude > maxPositive)
        return std::nullopt;
    return Currency::fromRaw(static_cast<std::int64_t>(magnitude));
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A whole number's digits with commas between groups of three.
Text grouped(std::string_view digits)
{
    Text out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

Text decimalDigits(std::uint64_t value)
{
    std::array<char, 24> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)ec;
    return Text(buffer.data(), end);
}

std::uint64_t magnitudeOf(Currency value)
{
    const std::int64_t raw = value.raw();
    return raw < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(raw)
                   : static_cast<std::uint64_t>(raw);
}

} // namespace

Text formatNumber(Currency value, std::string_view pattern)
{
    const auto point = pattern.find('.');
    const std::string_view integerPattern = pattern.substr(0, point);
    const std::string_view fractionPattern =
        point == std::string_view::npos ? std::string_view() : pattern.substr(point + 1);

    int minIntegerDigits = 0;
    bool grouping = false;
    for (const char c : integerPattern) {
        minIntegerDigits += c == '0';
        grouping = grouping || c == ',';
    }
    int minDecimals = 0;
    int maxDecimals = 0;
    for (const char c : fractionPattern) {
        if (c == '0' || c == '#')
            ++maxDecimals;
        if (c == '0')
            minDecimals = maxDecimals;
    }
    if (maxDecimals > 4)
        maxDecimals = 4;
    if (minDecimals > maxDecimals)
        minDecimals = maxDecimals;

    const Currency shown = value.rounded(maxDecimals);
    const std::uint64_t magnitude = magnitudeOf(shown);
    const std::uint64_t units = magnitude / PowersOfTen[4];
    const std::uint64_t tenThousandths = magnitude % PowersOfTen[4];

    Text integerDigits = units == 0 ? Text() : decimalDigits(units);
    if (static_cast<int>(integerDigits.size()) < minIntegerDigits)
        integerDigits.insert(0, static_cast<std::size_t>(minIntegerDigits) - integerDigits.size(),
                             '0');

    Text fraction;
    if (maxDecimals > 0) {
        const std::uint64_t kept =
            tenThousandths / PowersOfTen[static_cast<std::size_t>(4 - maxDecimals)];
        fraction = decimalDigits(kept);
        fraction.insert(0, static_cast<std::size_t>(maxDecimals) - fraction.size(), '0');
        while (static_cast<int>(fraction.size()) > minDecimals && fraction.back() == '0')
            fraction.pop_back();
    }

    Text out;
    if (shown.isNegative())
        out.push_back('-');
    out += grouping ? grouped(integerDigits) : integerDigits;
    if (!fraction.empty()) {
        out.push_back('.');
        out += fraction;
    }
    return out;
}

Text plainDecimal(Currency value)
{
    const std::uint64_t magnitude = magnitudeOf(value);
    Text out;
    if (value.isNegative())
        out.push_back('-');
    out += decimalDigits(magnitude / PowersOfTen[4]);
    std::uint64_t fraction = magnitude % PowersOfTen[4];
    if (fraction != 0) {
        Text digits = decimalDigits(fraction);
        digits.insert(0, 4 - digits.size(), '0');
        while (digits.back() == '0')
            digits.pop_back();
        out.push_back('.');
        out += digits;
    }
    return out;
}

Text formatNumber(Figure value, std::string_view pattern)
{
    return value.overflowed() ? Text(OverflowText) : formatNumber(value.amount(), pattern);
}

Text plainDecimal(Figure value)
{
    return value.overflowed() ? Text(OverflowText) : plainDecimal(value.amount());
}

std::optional<Figure> readFigure(std::string_view text)
{
    if (trimmed(text) == OverflowText)
        return Figure::overflow();
    if (const std::optional<Currency> amount = readAmount(text))
        return Figure(*amount);
    return std::nullopt;
}

std::optional<Currency> readAmount(std::string_view text)
{
    const std::string_view s = trimmed(text);
    NumberText number;
    if (s.empty() || scanNumber(s, number) != s.size())
        return std::nullopt;
    return toCurrency(number);
}

Currency leadingNumber(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    NumberText number;
    if (scanNumber(text, number) == 0)
        return {};
    if (auto value = toCurrency(number))
        return *value;
    return Currency::fromRaw(number.negative ? std::numeric_limits<std::int64_t>::min()
                                             : std::numeric_limits<std::int64_t>::max());
}

std::optional<Integer> readInteger16(std::string_view text)
{
    const std::string_view s = trimmed(text);
    NumberText number;
    if (s.empty() || scanNumber(s, number) != s.size())
        return std::nullopt;
    std::uint64_t whole = 0;
    if (!scaledMagnitude(number, 0, whole))
        return std::nullopt;
    if (number.negative ? whole > 32768 : whole > 32767)
        return std::nullopt;
    const auto magnitude = static_cast<int>(whole);
    return static_cast<Integer>(number.negative ? -magnitude : magnitude);
}

} // namespace varnet
