#pragma once

// Reading and writing book files.
//
// A book file holds a whole CardBook: a header with the five counts, then the
// card, payment, purchase, advance and balance entries in table order, with no
// gaps. Numbers are little-endian: an Integer takes 2 bytes, a Currency the 8
// bytes of its count of ten-thousandths; counts and text lengths are tagged
// values (a 2-byte tag, then 0, 2 or 4 bytes as the tag says). Texts are stored
// byte for byte.
//
// Reading: the bytes are parsed in one pass into a new CardBook, which is
// handed over only when every entry was read. They come either whole, from
// memory, or in chunks from a BookSource (a file, bookio.h), in which case the
// read stops at the end of the book: bytes after the last balance entry are
// never read, and only a chunk of the file is held at a time (or one entry,
// where an entry is longer). Every
// count and length is checked against the bytes that remain before anything
// is allocated for it, so a damaged file yields an error, never a crash or a
// huge allocation. A read may keep only some of the records (RecordFilter):
// the others are checked by the same rules and then passed over (a plain
// entry, one the full read takes without a failure, by its fields' sizes
// alone; any other field by field), so a filtered read refuses exactly the
// files a full read refuses, with the same reason. Writing: into memory, the
// file's exact size is worked out first and one buffer of that size is
// filled; to a file (saveCardBook, bookio.h), the entries are written in
// pieces of a few MiB (BookSink), each handed to the file while the next is
// made, into a temporary file beside the book that is renamed over it, so
// that a failed save leaves the previous file as it was.
//
// Files themselves (what may be opened, the reads, the backup, the stamp that
// tells whether another program changed a file) are bookio.h's; the open
// book's file (loadBookFile, saveBookFile) is in openbook.h.

#include "book/records/cardbook.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <bitset>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

class QIODevice;

namespace varnet {

// A value, or the reason why there is none.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_value(std::move(value))
    {}
    static Result failure(QString reason)
    {
        Result result;
        result.m_error = std::move(reason);
        return result;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    T& value() &
    {
        assert(ok());
        return *m_value;
    }
    const T& value() const&
    {
        assert(ok());
        return *m_value;
    }
    T&& value() &&
    {
        assert(ok());
        return std::move(*m_value);
    }
    // Empty when ok().
    const QString& error() const { return m_error; }

private:
    Result() = default;

    std::optional<T> m_value;
    QString m_error;
};

// Success, or the reason for a failure.
class [[nodiscard]] Status {
public:
    static Status success() { return Status(); }
    static Status failure(QString reason)
    {
        Status status;
        status.m_failed = true;
        status.m_error = std::move(reason);
        return status;
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    // Empty when ok().
    const QString& error() const { return m_error; }

private:
    Status() = default;

    bool m_failed = false;
    QString m_error;
};

// The balance count is a plain 16-bit Integer in the file, so a book with more
// balance records than this cannot be stored.
inline constexpr int MaxBalanceRecords = 32767;

// A first look at keys, for a read that keeps the records of a few keys:
// it admits every key it was given and turns down most others by their first
// four and last two bytes (a month key's year and month) alone.
class KeyScreen {
public:
    void add(std::string_view key)
    {
        if (key.size() < 4) {
            m_short = true;
            return;
        }
        m_ends.set(endOf(key));
        m_starts.set(startOf(key));
    }
    bool admits(std::string_view key) const
    {
        if (key.size() < 4)
            return m_short;
        return m_ends.test(endOf(key)) && m_starts.test(startOf(key));
    }

private:
    static std::size_t endOf(std::string_view key)
    {
        return static_cast<unsigned char>(key[key.size() - 2]) << 8 |
               static_cast<unsigned char>(key[key.size() - 1]);
    }
    static std::size_t startOf(std::string_view key)
    {
        std::uint32_t word = 0;
        std::memcpy(&word, key.data(), 4);
        return (word * 0x9E3779B1u) >> 20;
    }

    std::bitset<65536> m_ends;
    std::bitset<4096> m_starts;
    bool m_short = false; // keys shorter than four bytes are admitted
};

// Whether a read keeps a payment, purchase, advance or balance record, from
// the record's Key (its bytes in the file). A test may come with a screen:
// a key the screen turns down is not kept, and the test is not asked about
// it. The read looks at the screen itself, which for a month's keys passes
// over nearly every record of a book without a call.
class KeyTest {
public:
    using Test = std::function<bool(std::string_view key)>;

    KeyTest() = default;
    template <typename Function>
    requires(!std::is_same_v<std::remove_cvref_t<Function>, KeyTest> &&
             std::is_constructible_v<Test, Function>) KeyTest(Function&& test)
        : m_test(std::forward<Function>(test))
    {}
    KeyTest(Test test, std::shared_ptr<const KeyScreen> screen)
        : m_test(std::move(test))
        , m_screen(std::move(screen))
    {}

    // False for an empty test, which keeps every record.
    explicit operator bool() const { return static_cast<bool>(m_test); }
    bool operator()(std::string_view key) const
    {
        return (!m_screen || m_screen->admits(key)) && m_test(key);
    }
    // The screen, if any; then the test alone, for a key the screen admits.
    const KeyScreen* screen() const { return m_screen.get(); }
    bool testAlone(std::string_view key) const { return m_test(key); }

private:
    Test m_test;
    std::shared_ptr<const KeyScreen> m_screen;
};
// Which records a read keeps. Called once, when the cards have been read (and
// only then), with the cards; the test it returns is asked once per record
// that its screen admits, in file order. An empty filter, or an empty test, keeps every record. The
// cards are always kept.
using RecordFilter = std::function<KeyTest(const Table<CardRecord>& cards)>;

// Parses a whole book file held in memory. Bytes after the last balance entry
// are ignored.
Result<CardBook> readCardBook(QByteArrayView bytes);
Result<CardBook> readCardBook(const QByteArray& bytes);
// The same, keeping only the records `filter` asks for, in their table order.
// Nothing is allocated for a record that is passed over.
Result<CardBook> readCardBook(QByteArrayView bytes, const RecordFilter& filter);
// Where a chunked read takes the bytes of a book file from, in file order.
class BookSource {
public:
    virtual ~BookSource() = default;
    // The most bytes the source gives, as known before the read (a file's size
    // when it was opened): no read asks for bytes past it.
    virtual qint64 size() const = 0;
    // Reads the next bytes, at most `max`, into `into`. Returns their count;
    // 0 when the source ended before size() (a file cut short while it is
    // read), -1 on an error, which error() then tells.
    virtual qint64 read(char* into, qint64 max) = 0;
    virtual QString error() const = 0;
    // How many bytes a read asks for at a time: reads start on multiples of
    // it. Small enough for the processor's caches to hold a chunk while the
    // parser goes over it; tests take tiny ones, to cut entries anywhere.
    virtual qint64 chunkSize() const { return 256 * 1024; }
};

// Parses a book as its bytes come from `source`, in chunks, and stops reading
// at the end of the book. A source that ends early gives the same failure as
// a file that is that short.
Result<CardBook> readCardBook(BookSource& source, const RecordFilter& filter);

// The bytes of the book's file. Fails, without producing anything, for a book
// that the format cannot hold (more than MaxBalanceRecords balance records, a
// text longer than 2^31 - 1 bytes).
Result<QByteArray> writeCardBook(const CardBook& book);

// Where a write in pieces puts the bytes of a book file, in file order.
class BookSink {
public:
    virtual ~BookSink() = default;
    // Takes the next `size` bytes, at most pieceSize(). The sink may go on
    // using them after it returns (a write on another thread), until its next
    // write() or finish() returns: the writer does not touch them until then.
    // False on a failure, which error() tells and which ends the write; the
    // sink then holds none of the bytes it was given.
    virtual bool write(const char* data, qint64 size) = 0;
    // Returns when every byte given has been taken; false when a write
    // failed. The last call of every write in pieces, also of a failed one.
    virtual bool finish() = 0;
    virtual QString error() const = 0;
    // The most bytes a write() is given, or MinBookPiece when that is more;
    // every piece but the last is nearly that long.
    virtual qint64 pieceSize() const { return 4 * 1024 * 1024; }
};
// The shortest pieces a write in pieces makes (an entry whose texts are
// short must fit in one).
inline constexpr qint64 MinBookPiece = 64 * 1024;

// The refusals of writeCardBook that need no pass over the records (too many
// balance records), for a caller that writes the book in pieces and wants to
// refuse it before it touches anything.
Status checkStorable(const CardBook& book);
// Writes the book's file to `sink` in pieces, the same bytes as
// writeCardBook(book): the whole file is never in memory at once, and the
// sink may write one piece while the next one is made. A text too long for
// the format is found only when the write reaches it: the write then fails
// with writeCardBook's reason, after the sink took the pieces before it. A
// failure of the sink gives its error().
Status writeCardBook(const CardBook& book, BookSink& sink);
// Writes the book's file to an open device; fails when the device takes fewer
// bytes than it is given.
Status writeCardBook(const CardBook& book, QIODevice& device);
// A book's path is held as the local 8-bit bytes of its name
// (QFile::encodeName), so that every path the system gives can be stored and
// used again exactly. Its title, which is only shown, is a Text like any other
// (Windows-1252).
QString decodeBookPath(const Text& bookPath);
Text encodeBookPath(const QString& path);

} // namespace varnet
