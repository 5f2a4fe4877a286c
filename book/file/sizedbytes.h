#pragma once

// The bytes of the program's own small files (the recovery file's header,
// the journal of edits): numbers little-endian, a text as its 32-bit length
// and its bytes, and a reader that checks what remains before every read, so
// that a short or damaged file is told rather than read past its end.

#include "book/records/records.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

#include <string_view>

namespace varnet {

inline void putU32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

inline void putU64(QByteArray& out, quint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    out.append(bytes, 8);
}

inline void putText(QByteArray& out, std::string_view text)
{
    putU32(out, static_cast<quint32>(text.size()));
    out.append(text.data(), static_cast<qsizetype>(text.size()));
}

// Reads from bytes in order; a read that does not fit in what remains fails
// and moves nothing.
class SizedReader {
public:
    explicit SizedReader(QByteArrayView bytes)
        : m_bytes(bytes)
    {}

    bool skip(qsizetype size)
    {
        if (m_bytes.size() - m_pos < size)
            return false;
        m_pos += size;
        return true;
    }
    bool u8(quint8& value)
    {
        if (m_bytes.size() - m_pos < 1)
            return false;
        value = static_cast<quint8>(m_bytes[m_pos++]);
        return true;
    }
    bool u32(quint32& value) { return number(value); }
    bool u64(quint64& value) { return number(value); }
    // A text of at most `most` bytes, as putText writes it.
    bool text(Text& value, quint32 most)
    {
        const qsizetype start = m_pos;
        quint32 size = 0;
        if (!u32(size) || size > most || m_bytes.size() - m_pos < qsizetype(size)) {
            m_pos = start;
            return false;
        }
        value.assign(m_bytes.data() + m_pos, size);
        m_pos += size;
        return true;
    }
    bool atEnd() const { return m_pos == m_bytes.size(); }
    qsizetype position() const { return m_pos; }

private:
    template <typename Number>
    bool number(Number& value)
    {
        if (m_bytes.size() - m_pos < qsizetype(sizeof(Number)))
            return false;
        value = qFromLittleEndian<Number>(m_bytes.data() + m_pos);
        m_pos += qsizetype(sizeof(Number));
        return true;
    }

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

} // namespace varnet
