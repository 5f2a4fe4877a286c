#include "book/records/ansi.h"

#include <array>

namespace varnet {

namespace {

// Code points of the bytes 0x80..0x9F; the other bytes are Latin-1.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char toAnsiChar(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return static_cast<char>(unit);
    for (std::size_t i = 0; i < HighControls.size(); ++i)
        if (HighControls[i] == unit)
            return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

QString fromAnsi(std::string_view bytes)
{
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = QChar(byte >= 0x80 && byte < 0xA0 ? HighControls[byte - 0x80u] : char16_t(byte));
    }
    return text;
}

namespace {

bool isUndefinedByte(char16_t unit)
{
    return unit == 0x81 || unit == 0x8D || unit == 0x8F || unit == 0x90 || unit == 0x9D;
}

} // namespace

std::string toAnsi(QStringView text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i; // one character outside the code page
            bytes.push_back('?');
            continue;
        }
        bytes.push_back(toAnsiChar(c.unicode()));
    }
    return bytes;
}

std::string toDefinedAnsi(QStringView text)
{
    std::string bytes = toAnsi(text);
    // Those bytes come only from the controls of the same value.
    for (char& byte : bytes)
        if (isUndefinedByte(static_cast<unsigned char>(byte)))
            byte = '?';
    return bytes;
}

} // namespace varnet
