// Feeds arbitrary bytes to the book-file reader. Besides the sanitizers'
// findings it checks that a read that keeps only some records accepts and
// refuses exactly what the full read does, for the same reason, and keeps the
// records asked for (with the test behind a screen of keys or not); that a
// read in chunks, filtered or not and cut wherever the input says, the read
// of a real file holding the bytes and the read of a book that starts
// within a file judge them as the read from memory does; that a book that was
// read is written and read back as the same book, and that writing it again
// gives the same bytes; that it is saved to a file (with a backup of the one
// before) that reads back as the same book, whose stamp tells no change; and
// that the bytes after a recovery file's first line, taken for its header and
// book, are either refused or restore a book that can be saved.

#include "book/editing/openbook.h"
#include "book/editing/recovery.h"
#include "book/file/bookfile.h"
#include "book/file/bookio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

// The same, behind a screen of a few month keys and the short keys, as
// varnet-report screens the keys of its views.
varnet::KeyTest screenedKept()
{
    static const auto screen = [] {
        auto keys = std::make_shared<varnet::KeyScreen>();
        for (const char* key : {"199400101", "199400103", "199500201", "1"})
            keys->add(key);
        return keys;
    }();
    return varnet::KeyTest(kept, screen);
}

// The filters the checks below read with: without a screen and with one.
varnet::KeyTest filterTest(bool screened)
{
    return screened ? screenedKept() : varnet::KeyTest(kept);
}

void checkFilteredRead(QByteArrayView bytes, const varnet::Result<varnet::CardBook>& whole,
                       bool screened)
{
    using namespace varnet;
    bool asked = false;
    const Result<CardBook> filtered = readCardBook(bytes, [&](const Table<CardRecord>& cards) {
        if (asked)
            failed("the filter was asked twice");
        asked = true;
        if (whole && !(cards == whole.value().Cards))
            failed("the filter was handed other cards");
        return filterTest(screened);
    });
    if (filtered.ok() != whole.ok() || filtered.error() != whole.error())
        failed("a filtered read judges a file otherwise than the full read");
    if (!whole)
        return;
    CardBook expected = whole.value();
    const KeyTest test = filterTest(screened);
    const auto dropped = [&](const auto& record) { return !test(record.Key); };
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
    // A filtered read passes over entries by their lengths where it can,
    // which must not depend on where the chunks end either.
    for (const bool screened : {false, true}) {
        const RecordFilter filter = [screened](const Table<CardRecord>&) {
            return filterTest(screened);
        };
        ChunkedBytes filteredSmall(bytes, chunkSize, readSize);
        expectSame(readCardBook(filteredSmall, filter), readCardBook(bytes, filter),
                   "a filtered read in small chunks judges a file otherwise than from memory");
    }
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

    // The same bytes behind a prefix of the input's choosing, read from where
    // the book starts.
    const qint64 offset = bytes.isEmpty() ? 0 : static_cast<std::uint8_t>(bytes[0]) % 17;
    const QByteArray prefixed = QByteArray(offset, '\xA5') + bytes.toByteArray();
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, prefixed.constData(), static_cast<std::size_t>(prefixed.size()), 0) !=
            prefixed.size())
        failed("cannot write the file");
    const Result<CardBook> at = readBookAt(path, offset);
    if (at.ok() != whole.ok() || (whole.ok() && !(at.value() == whole.value())))
        failed("a book within a file is judged otherwise than its bytes");
}

// A folder for the files of the checks, in memory where the system has one,
// so that their syncs cost nothing.
const QString& scratchFolder()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/varnet-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/varnet-fuzz-XXXXXX"));
    static const QString path = dir.isValid() ? dir.path() : QString();
    return path;
}

// Saves a book that was read as the program saves the open book, twice, and
// reads the file back.
void checkSave(const varnet::CardBook& book)
{
    using namespace varnet;
    if (scratchFolder().isEmpty())
        return;
    const QString path = scratchFolder() + QStringLiteral("/BOOK.VNT");
    QFile::remove(path);
    QFile::remove(backupPath(path));
    OpenBook open =
        OpenBook::withUnsavedChanges(book, encodeBookPath(path), "BOOK.VNT", std::nullopt);
    for (int save = 0; save < 2; ++save) {
        const SaveReport saved = saveBookFile(open);
        if (!saved.ok() || open.changed())
            failed("a book that was read cannot be saved");
        const Result<BookFileRead> read = readBookFile(path);
        if (!read || !(read.value().book == book))
            failed("a saved book reads back differently");
        if (changedSince(path, open.fileStamp()) || !(read.value().stamp == *open.fileStamp()))
            failed("a saved file's stamp tells a change");
        // The second save keeps the first one's file as the backup.
        if (save == 1) {
            const Result<CardBook> backup = readCardBook(backupPath(path));
            if (!backup || !(backup.value() == book))
                failed("the backup of a saved book is not the book saved before");
        }
    }
}

// The input as what follows a recovery file's first line.
void checkRecovery(QByteArrayView bytes)
{
    using namespace varnet;
    if (scratchFolder().isEmpty())
        return;
    const QString folder = scratchFolder() + QStringLiteral("/recovery");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/book.recovery"));
    if (!file.open(QIODevice::WriteOnly) || file.write("Varnet recovery\n") != 16 ||
        file.write(bytes.data(), bytes.size()) != bytes.size())
        failed("cannot write the recovery file");
    file.close();
    for (const RecoveryFile& pending : pendingRecoveries(folder)) {
        Recovery recovery(folder);
        Result<OpenBook> restored = recovery.restore(pending);
        if (!restored)
            continue;
        if (!restored.value().changed())
            failed("a restored book has no changes");
        if (!writeCardBook(restored.value().book()))
            failed("a restored book cannot be written");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace varnet;
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    const Result<CardBook> read = readCardBook(bytes);
    checkFilteredRead(bytes, read, false);
    checkFilteredRead(bytes, read, true);
    checkChunkedRead(bytes, read);
    checkFileRead(bytes, read);
    checkRecovery(bytes);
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
    checkSave(read.value());
    return 0;
}
