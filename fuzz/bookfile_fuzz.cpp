// Feeds arbitrary bytes to the book-file reader. Besides the sanitizers'
// findings it checks that a read that keeps only some records accepts and
// refuses exactly what the full read does, for the same reason, and keeps the
// records asked for; and that a book that was read is written and read back as
// the same book, and that writing it again gives the same bytes.

#include "book/bookfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void failed(const char* what)
{
    std::fprintf(stderr, "bookfile_fuzz: %s\n", what);
    std::abort();
}

// Keeps about half of the records, by the last byte of their key.
bool kept(std::string_view key)
{
    return !key.empty() && (static_cast<unsigned char>(key.back()) & 1) != 0;
}

void checkFilteredRead(QByteArrayView bytes, const varnet::Result<varnet::CardBook>& whole)
{
    using namespace varnet;
    bool asked = false;
    const Result<CardBook> filtered = readCardBook(bytes, [&](const Table<CardRecord>& cards) {
        if (asked)
            failed("the filter was asked twice");
        asked = true;
        if (whole && !(cards == whole.value().Cards))
            failed("the filter was handed other cards");
        return KeyTest(kept);
    });
    if (filtered.ok() != whole.ok() || filtered.error() != whole.error())
        failed("a filtered read judges a file otherwise than the full read");
    if (!whole)
        return;
    CardBook expected = whole.value();
    const auto dropped = [](const auto& record) { return !kept(record.Key); };
    expected.Payments.removeIf(dropped);
    expected.Purchases.removeIf(dropped);
    expected.Advances.removeIf(dropped);
    expected.Balances.removeIf(dropped);
    if (!(filtered.value() == expected))
        failed("a filtered read keeps other records than the filter asks for");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace varnet;
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    const Result<CardBook> read = readCardBook(bytes);
    checkFilteredRead(bytes, read);
    if (!read) {
        if (read.error().isEmpty())
            failed("a refused file has no reason");
        return 0;
    }

    // A book that was read fits the format, so it can always be written.
    const Result<QByteArray> written = writeCardBook(read.value());
    if (!written)
        failed("a book that was read cannot be written");
    const Result<CardBook> again = readCardBook(written.value());
    if (!again)
        failed("a written book cannot be read");
    if (!(again.value() == read.value()))
        failed("a written book reads back differently");
    const Result<QByteArray> rewritten = writeCardBook(again.value());
    if (!rewritten || rewritten.value() != written.value())
        failed("writing a book twice gives different bytes");
    return 0;
}
