#pragma once

// A read of a book file begun before the book is opened.
//
// The program starts reading the book named on its command line on a thread
// of its own while the About box is up, and opens it once the box has gone:
// the half second the box stays is spent reading rather than waiting.

#include "book/file/bookio.h"

#include <QString>

#include <future>

namespace varnet {

class BookReadAhead {
public:
    // Starts reading the book file at `path`.
    explicit BookReadAhead(QString path);
    // Waits for the read to end.
    ~BookReadAhead();
    BookReadAhead(const BookReadAhead&) = delete;
    BookReadAhead& operator=(const BookReadAhead&) = delete;

    const QString& path() const { return m_path; }
    // True once the read ahead has ended (or been taken).
    bool ready() const;

    // What readBookFile(path()) gives now: the read begun ahead when the file
    // is still the version it read (stillVersion), otherwise a read made now.
    // Waits for the read ahead to end; once only.
    Result<BookFileRead> take();

private:
    QString m_path;
    std::future<Result<BookFileRead>> m_read;
};

} // namespace varnet
