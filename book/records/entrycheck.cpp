#include "book/records/entrycheck.h"

#include "book/records/format.h"

#include <cstdio>

namespace varnet {

bool isEntryAmount(Currency amount)
{
    const std::int64_t whole = amount.rounded(0).raw() / Currency::Scale;
    return whole >= -32768 && whole <= 32767;
}

std::optional<Currency> readEntryAmount(std::string_view text)
{
    if (!readInteger16(text))
        return std::nullopt;
    return readAmount(text);
}

bool fitsEntryText(std::string_view text) { return text.size() <= MaxEntryTextLength; }

Text entryDate(QDate date)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d", date.month() % 100, date.day() % 100,
                  ((date.year() % 100) + 100) % 100);
    return buffer;
}

EntryRefusal checkEntry(QDate date, QDate today, Currency amount, std::string_view first,
                        std::string_view second)
{
    if (date > today)
        return EntryRefusal::FutureDate;
    // A month key starts with a four-digit year; a record under a key with a
    // shorter one would belong to no month the program shows.
    if (date.year() < 1000)
        return EntryRefusal::EarlyYear;
    if (!isEntryAmount(amount))
        return EntryRefusal::Amount;
    if (!fitsEntryText(first) || !fitsEntryText(second))
        return EntryRefusal::TextTooLong;
    return EntryRefusal::None;
}

} // namespace varnet
