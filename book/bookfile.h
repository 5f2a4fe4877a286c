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
// Reading: the whole file is taken into memory and parsed in one pass into a
// new CardBook, which is handed over only when every entry was read. Every count
// and length is checked against the bytes that remain before anything is
// allocated for it, so a damaged file yields an error, never a crash or a huge
// allocation. A read may keep only some of the records (RecordFilter): the
// others are checked by the same rules, field by field, and then passed over,
// so a filtered read refuses exactly the files a full read refuses, with the
// same reason. Writing: the file's exact size is worked out first, one buffer of
// that size is filled, and saveCardBook puts it in place of the old file
// atomically (QSaveFile: a temporary file beside the book, renamed over it), so
// a failed save leaves the previous file as it was.
//
// The open book's file (loadBookFile, saveBookFile) is in openbook.h.

#include "book/cardbook.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cassert>
#include <functional>
#include <optional>
#include <string_view>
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

// Whether a read keeps a payment, purchase, advance or balance record, from
// the record's Key (its bytes in the file).
using KeyTest = std::function<bool(std::string_view key)>;
// Which records a read keeps. Called once, when the cards have been read (and
// only then), with the cards; the test it returns is asked once per record, in
// file order. An empty filter, or an empty test, keeps every record. The cards
// are always kept.
using RecordFilter = std::function<KeyTest(const Table<CardRecord>& cards)>;

// Parses a whole book file held in memory. Bytes after the last balance entry
// are ignored.
Result<CardBook> readCardBook(QByteArrayView bytes);
Result<CardBook> readCardBook(const QByteArray& bytes);
// The same, keeping only the records `filter` asks for, in their table order.
// Nothing is allocated for a record that is passed over.
Result<CardBook> readCardBook(QByteArrayView bytes, const RecordFilter& filter);
// Reads the book file at `path` into memory and parses it there.
Result<CardBook> readCardBook(const QString& path);
// Parses the book file at `path` where it lies, mapped into memory, without a
// copy of its bytes; a file that cannot be mapped (an empty file, a pipe) is
// read. Meant for a short run such as a command-line report: saving a book
// puts a new file in place of the old one, so a save during the read does not
// disturb it, but a program that cuts the mapped file short in place ends the
// process (SIGBUS). The program's own Open therefore uses readCardBook(path).
Result<CardBook> readMappedCardBook(const QString& path, const RecordFilter& filter);

// The bytes of the book's file. Fails, without producing anything, for a book
// that the format cannot hold (more than MaxBalanceRecords balance records, a
// text longer than 2^31 - 1 bytes).
Result<QByteArray> writeCardBook(const CardBook& book);
// Writes the book's file to an open device; fails when the device takes fewer
// bytes than it is given.
Status writeCardBook(const CardBook& book, QIODevice& device);
// Replaces the file at `path` by the book's file, atomically: on any failure the
// file that was there is left exactly as it was, and the reason is returned.
Status saveCardBook(const CardBook& book, const QString& path);

// A book's path is held as the local 8-bit bytes of its name
// (QFile::encodeName), so that every path the system gives can be stored and
// used again exactly. Its title, which is only shown, is a Text like any other
// (Windows-1252).
QString decodeBookPath(const Text& bookPath);
Text encodeBookPath(const QString& path);

} // namespace varnet
