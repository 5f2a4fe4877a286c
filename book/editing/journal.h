#pragma once

// The journal of an open book: the changes made to its records since a base
// the journal names, one record each, appended and put on the disk as each is
// made, so that a program that ends without saving loses at most the change
// it was making (recovery.h keeps it beside the book's recovery file).
//
// A journal file is a header, then records:
//
//   header  "Varnet journal\n", the book's path and title (each a 4-byte
//           length and its bytes), the base's kind (1 byte) and, for a file,
//           its stamp (device, inode, size, modification time in ns, length
//           hashed and hash, 8 bytes each), then a CRC-32 of all before it
//   record  the length of its change (4 bytes), the change, a CRC-32 of both
//
// numbers little-endian. A change is an edit (encodeEdit, bookedit.h) or one
// of the records the statement window adds that are no edit: an empty balance
// record of a month (OpenBook::findOrCreateBalance), the placeholders on
// closing (OpenBook::addPlaceholders). Replayed in order on the base, they give
// the records as they were when the last one was made. A record cut short, or
// whose checksum does not match, ends the journal: it and anything after it
// were being written when the program ended.

#include "book/editing/bookedit.h"
#include "book/editing/openbook.h"
#include "book/file/bookio.h"
#include "book/records/records.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace varnet {

// What the changes of a journal start from.
enum class JournalBase : quint8 {
    Empty = 0,    // an empty book (a new one)
    BookFile = 1, // the book's file, as `stamp` says
    FullCopy = 2, // the whole book in the recovery file beside it, as `stamp` says
};

struct JournalHeader {
    Text path; // the whole path, as OpenBook::path(); empty when untitled
    Text title;
    JournalBase base = JournalBase::Empty;
    FileStamp stamp; // of the base's file; none for Empty

    friend bool operator==(const JournalHeader&, const JournalHeader&) = default;
};

// The records the statement window adds by itself, which are no edit.
struct EmptyBalanceAdded {
    Text Key;
    friend bool operator==(const EmptyBalanceAdded&, const EmptyBalanceAdded&) = default;
};
struct PlaceholdersAdded {
    Text Key;
    Text EntryDate;
    friend bool operator==(const PlaceholdersAdded&, const PlaceholdersAdded&) = default;
};
using JournalChange = std::variant<BookEdit, EmptyBalanceAdded, PlaceholdersAdded>;

QByteArray encodeJournalHeader(const JournalHeader& header);
// A change as a record of the journal, framed and checked.
QByteArray journalRecord(const JournalChange& change);

// Makes `change` again in `book`; false when it did not fit the book.
bool replayChange(OpenBook& book, const JournalChange& change);

// A journal as read back.
struct JournalRead {
    JournalHeader header;
    std::vector<JournalChange> changes;
    // Where the last whole record ends: what follows was torn.
    qint64 validSize = 0;
    qint64 fileSize = 0;
};
// Reads the journal at `path`; nothing when it is no journal (its header is
// damaged, or it is no regular file).
std::optional<JournalRead> readJournal(const QString& path);

// A journal being written: created for its owner alone (0600), never through
// a link at its path, and appended to.
class JournalFile {
public:
    // Creates the file at `path`, which must not exist, with `header`, and
    // puts it and its name on the disk.
    static Result<JournalFile> create(const QString& path, const JournalHeader& header);
    // Opens the journal at `path` to go on appending after its first
    // `validSize` bytes, cutting what follows (a torn record).
    static Result<JournalFile> reopen(const QString& path, qint64 validSize);

    JournalFile(JournalFile&& other) noexcept;
    JournalFile& operator=(JournalFile&& other) noexcept;
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;
    ~JournalFile();

    // Writes the framed record in one call; it is on the disk only after
    // sync(). A failed write cuts the file back to its last whole record.
    Status append(const QByteArray& record);
    // fdatasync: the records written are on the disk.
    Status sync();
    qint64 size() const { return m_size; }

private:
    JournalFile(int fd, qint64 size)
        : m_fd(fd)
        , m_size(size)
    {}
    int m_fd = -1;
    qint64 m_size = 0;
};

} // namespace varnet
