#include "book/file/readahead.h"

#include <chrono>
#include <exception>
#include <utility>

namespace varnet {

BookReadAhead::BookReadAhead(QString path)
    : m_path(std::move(path))
    , m_read(std::async(std::launch::async, [path = m_path] { return readBookFile(path); }))
{}

BookReadAhead::~BookReadAhead()
{
    if (m_read.valid())
        m_read.wait();
}

bool BookReadAhead::ready() const
{
    return !m_read.valid() || m_read.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

Result<BookFileRead> BookReadAhead::take()
{
    if (m_read.valid()) {
        try {
            Result<BookFileRead> read = m_read.get();
            // A failed read is made again: whatever was wrong may have been
            // put right, and the reason given is the file's as it is now.
            if (read && stillVersion(m_path, read.value().stamp))
                return read;
        } catch (const std::exception&) {
            // The thread could not read it (no thread, no memory): read now.
        }
    }
    return readBookFile(m_path);
}

} // namespace varnet
