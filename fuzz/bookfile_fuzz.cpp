// Feeds arbitrary bytes to the book-file reader. Besides the sanitizers'
// findings it checks that a book that was read is written and read back as the
// same book, and that writing it again gives the same bytes.

#include "book/bookfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void failed(const char* what)
{
    std::fprintf(stderr, "bookfile_fuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace varnet;
    const Result<CardBook> read = ReadCardBook(QByteArrayView(data, static_cast<qsizetype>(size)));
    if (!read) {
        if (read.error().isEmpty())
            failed("a refused file has no reason");
        return 0;
    }

    // A book that was read fits the format, so it can always be written.
    const Result<QByteArray> written = WriteCardBook(read.value());
    if (!written)
        failed("a book that was read cannot be written");
    const Result<CardBook> again = ReadCardBook(written.value());
    if (!again)
        failed("a written book cannot be read");
    if (!(again.value() == read.value()))
        failed("a written book reads back differently");
    const Result<QByteArray> rewritten = WriteCardBook(again.value());
    if (!rewritten || rewritten.value() != written.value())
        failed("writing a book twice gives different bytes");
    return 0;
}
