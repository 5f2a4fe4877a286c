// Feeds arbitrary bytes to the book-file reader. Besides the sanitizers'
// findings it checks that a read that keeps only some records accepts and
// refuses exactly what the full read does, for the same reason, and keeps the
// records asked for; that a read in chunks, cut wherever the input says, and
// the read of a real file holding the bytes judge them as the read from
// memory does; and that a book that was read is written and read back as the
// same book, and that writing it again gives the same bytes.

#include "book/bookfile.h"
#include "book/bookio.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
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

// The bytes as a chunked read takes them from a file: chunks and reads of the
// sizes given (chunks of 0: the usual size).
class ChunkedBytes : public varnet::BookSource {
public:
    ChunkedBytes(QByteArrayView bytes, qint64 chunkSize, qint64 readSize)
        : m_bytes(bytes)
        , m_chunkSize(chunkSize)
        , m_readSize(readSize)
    {}
    qint64 size() const override { return m_bytes.size(); }
    qint64 read(char* into, qint64 max) override
    {
        if (max <= 0 || m_position + max > m_bytes.size())
            failed("a chunked read asked for bytes past the end");
        const qint64 n = std::min(max, m_readSize);
        std::copy_n(m_bytes.data() + m_position, n, into);
        m_position += n;
        return n;
    }
    QString error() const override { return {}; }
    qint64 chunkSize() const override
    {
        return m_chunkSize > 0 ? m_chunkSize : BookSource::chunkSize();
    }

private:
    QByteArrayView m_bytes;
    qint64 m_chunkSize;
    qint64 m_readSize;
    qint64 m_position = 0;
};

void expectSame(const varnet::Result<varnet::CardBook>& read,
                const varnet::Result<varnet::CardBook>& whole, const char* what)
{
    if (read.ok() != whole.ok() || read.error() != whole.error() ||
        (whole.ok() && !(read.value() == whole.value())))
        failed(what);
}

void checkChunkedRead(QByteArrayView bytes, const varnet::Result<varnet::CardBook>& whole)
{
    using namespace varnet;
    // Small chunks, so that entries are cut at every kind of place; the
    // sizes come from the input.
    const std::uint8_t first = bytes.isEmpty() ? 0 : static_cast<std::uint8_t>(bytes[0]);
    const qint64 chunkSize = 1 + first % 61;
    const qint64 readSize = 1 + first / 61;
    ChunkedBytes small(bytes, chunkSize, readSize);
    expectSame(readCardBook(small, RecordFilter()), whole,
               "a read in small chunks judges a file otherwise than a read from memory");
    ChunkedBytes usual(bytes, 0, 1 << 30);
    expectSame(readCardBook(usual, RecordFilter()), whole,
               "a read in chunks judges a file otherwise than a read from memory");
}

// The bytes in a real file (held in memory), read as the program reads a
// book.
void checkFileRead(QByteArrayView bytes, const varnet::Result<varnet::CardBook>& whole)
{
    using namespace varnet;
    static const int fd = ::memfd_create("book", 0);
    if (fd < 0)
        return;
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, bytes.data(), static_cast<std::size_t>(bytes.size()), 0) != bytes.size())
        failed("cannot write the file");
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    const Result<BookFileRead> read = readBookFile(path);
    if (read.ok() != whole.ok())
        failed("a file is judged otherwise than its bytes");
    if (!whole.ok() &&
        read.error() != QStringLiteral("cannot read %1: %2").arg(path, whole.error()))
        failed("a file is refused for another reason than its bytes");
    if (whole.ok() && !(read.value().book == whole.value()))
        failed("a file reads as another book than its bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace varnet;
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    const Result<CardBook> read = readCardBook(bytes);
    checkFilteredRead(bytes, read);
    checkChunkedRead(bytes, read);
    checkFileRead(bytes, read);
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
