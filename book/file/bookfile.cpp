#include "book/file/bookfile.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

namespace varnet {

namespace {

// Type tags of tagged values.
constexpr quint16 TagEmpty = 0; // no data
constexpr quint16 TagInt16 = 2; // 2 bytes, signed
constexpr quint16 TagInt32 = 3; // 4 bytes, signed

constexpr qint64 MaxInt16 = std::numeric_limits<qint16>::max();
constexpr qint64 MaxInt32 = std::numeric_limits<qint32>::max();

// The fields of each entry, in file order: the one list that the reader, the
// size calculation and the writer all walk. A Currency takes 8 bytes, an
// Integer 2, a Text its tagged length and its bytes.
template <typename Record, typename Value>
struct Field {
    Value Record::*member;
    const char* name; // for the reader's error texts
};

template <typename Record, typename Value>
constexpr Field<Record, Value> field(Value Record::*member, const char* name)
{
    return {member, name};
}

template <typename Record>
struct Entry;

template <>
struct Entry<CardRecord> {
    static constexpr const char* section = "card";
    static constexpr auto fields = std::tuple{
        field(&CardRecord::CreditLimit, "CreditLimit"),
        field(&CardRecord::InterestRate, "InterestRate"),
        field(&CardRecord::PaymentDueDay, "PaymentDueDay"),
        field(&CardRecord::CardKind, "CardKind"),
        field(&CardRecord::AccountNumber, "AccountNumber"),
        field(&CardRecord::Institution, "Institution"),
        field(&CardRecord::Address, "Address"),
        field(&CardRecord::City, "City"),
        field(&CardRecord::State, "State"),
        field(&CardRecord::Zip, "Zip"),
        field(&CardRecord::InfoPhone, "InfoPhone"),
        field(&CardRecord::LostPhone, "LostPhone"),
        field(&CardRecord::MemberSince, "MemberSince"),
        field(&CardRecord::ExpirationDate, "ExpirationDate"),
    };
};

template <>
struct Entry<PaymentRecord> {
    static constexpr const char* section = "payment";
    static constexpr auto fields = std::tuple{
        field(&PaymentRecord::Amount, "Amount"),       field(&PaymentRecord::Key, "Key"),
        field(&PaymentRecord::Method, "Method"),       field(&PaymentRecord::Place, "Place"),
        field(&PaymentRecord::EntryDate, "EntryDate"),
    };
};

template <>
struct Entry<PurchaseRecord> {
    static constexpr const char* section = "purchase";
    static constexpr auto fields = std::tuple{
        field(&PurchaseRecord::Amount, "Amount"),       field(&PurchaseRecord::Key, "Key"),
        field(&PurchaseRecord::Item, "Item"),           field(&PurchaseRecord::Place, "Place"),
        field(&PurchaseRecord::EntryDate, "EntryDate"),
    };
};

template <>
struct Entry<AdvanceRecord> {
    static constexpr const char* section = "advance";
    static constexpr auto fields = std::tuple{
        field(&AdvanceRecord::Amount, "Amount"),
        field(&AdvanceRecord::Key, "Key"),
        field(&AdvanceRecord::Place, "Place"),
        field(&AdvanceRecord::EntryDate, "EntryDate"),
    };
};

template <>
struct Entry<BalanceRecord> {
    static constexpr const char* section = "balance record";
    static constexpr auto fields = std::tuple{
        field(&BalanceRecord::InterestPaid, "InterestPaid"),
        field(&BalanceRecord::Key, "Key"),
        field(&BalanceRecord::Balance, "Balance"),
    };
};

// Calls `visit` with each field of Record's entry, in file order.
template <typename Record, typename Visit>
[[gnu::always_inline]] constexpr void forEachField(Visit&& visit)
{
    std::apply([&](const auto&... fields) { (visit(fields), ...); }, Entry<Record>::fields);
}

// Which field holds the Key that a read's filter looks at; none for a card.
template <typename Record>
consteval int keyField()
{
    int index = -1;
    if constexpr (requires { &Record::Key; }) {
        int i = 0;
        forEachField<Record>([&](const auto& f) {
            if constexpr (std::is_same_v<decltype(f.member), decltype(&Record::Key)>)
                if (f.member == &Record::Key)
                    index = i;
            ++i;
        });
    }
    return index;
}

// The size in the file of a number field; a text's size depends on its length.
// Fields of other types have none, and minEntrySize refuses them.
template <typename Value>
constexpr qint64 FixedSize = 0;
template <>
constexpr qint64 FixedSize<Currency> = 8;
template <>
constexpr qint64 FixedSize<Integer> = 2;

// The smallest entry a file can hold: every text field an empty tag (2 bytes).
// A count n needs at least n times these many bytes after the header.
template <typename Record>
consteval qint64 minEntrySize()
{
    qint64 size = 0;
    forEachField<Record>([&]<typename Value>(const Field<Record, Value>&) {
        static_assert(std::is_same_v<Value, SharedText> || FixedSize<Value> > 0,
                      "a field of a type the book file does not store");
        size += std::is_same_v<Value, SharedText> ? 2 : FixedSize<Value>;
    });
    return size;
}
// The smallest entries as the format gives them, a check of the lists above.
static_assert(minEntrySize<CardRecord>() == 40);
static_assert(minEntrySize<PaymentRecord>() == 16);
static_assert(minEntrySize<BalanceRecord>() == 18);

QString latin1(const char* text) { return QString::fromLatin1(text); }

// Every text of a record that is kept is stored here: the interner's table
// finds the shared copy of the bytes, made when they are met for the first
// time. Kept out of line so that the entry readers stay small.
[[gnu::noinline]] void copyText(SharedText& text, std::string_view view,
                                SharedText::Interner& texts)
{
    text = texts(view);
}

// The values an entry's fields are read into before the entry is kept or
// passed over: numbers as they are, texts as views into the file's bytes.
template <typename Value>
using ParsedValue = std::conditional_t<std::is_same_v<Value, SharedText>, std::string_view, Value>;

template <typename Fields>
struct ParsedEntry;
template <typename... Records, typename... Values>
struct ParsedEntry<std::tuple<Field<Records, Values>...>> {
    using type = std::tuple<ParsedValue<Values>...>;
};
template <typename Record>
using Parsed = typename ParsedEntry<std::remove_cv_t<decltype(Entry<Record>::fields)>>::type;

// What a filtered read has seen of one text field's length in the last
// entries of a table (BookParser::walkField).
struct SteadyLength {
    quint32 word = 0; // the field's first four bytes: tag 2, then the length
    int run = 0;      // entries in a row after the first that had that length
    // The field's size in the file.
    qint64 size() const { return 4 + (word >> 16); }
};
// Lengths that stayed the same this often are expected again.
constexpr int SteadyRun = 8;

template <typename Record>
using SteadyLengths = std::array<SteadyLength, std::tuple_size_v<Parsed<Record>>>;

// The longest header: four counts with tag 3, the balance count, the reserved
// value with tag 3.
constexpr qint64 MaxHeaderSize = 4 * 6 + 2 + 6;

// One pass over the bytes of a book file. Each read checks the bytes that remain
// first; the first failure records the reason and makes every caller return.
// Every entry is read whole, its texts as views into the bytes, before it is
// kept or passed over, so the filter changes nothing about what is checked.
//
// The bytes come either whole (a buffer in memory) or in chunks from a
// BookSource. The parser then sees a window of the file, [m_begin, m_end),
// that starts at file offset m_base. A field that runs past the window while
// the source has more asks for it (m_need) and fails like any other field;
// the entry is then read again from its start once the window holds the bytes
// it needs. Entries are short, so this happens about once per chunk, and the
// fields' own checks stay as they are for a read from memory. Every failure
// text is the same as for the same bytes held whole.
class BookParser {
public:
    BookParser(QByteArrayView bytes, const RecordFilter& filter)
        : m_begin(bytes.data())
        , m_pos(m_begin)
        , m_end(m_begin + bytes.size())
        , m_total(bytes.size())
        , m_filter(filter)
    {}

    BookParser(BookSource& source, const RecordFilter& filter)
        : m_total(std::max<qint64>(source.size(), 0))
        , m_chunk(std::max<qint64>(source.chunkSize(), 1))
        , m_source(&source)
        , m_filter(filter)
    {}

    Result<CardBook> parse();

private:
    qint64 offsetOf(const char* at) const { return m_base + (at - m_begin); }
    // What remains of the file from the parser's position, read or not.
    qint64 remaining() const { return m_total - offsetOf(m_pos); }

    // True when the source can still give the bytes up to file offset
    // `needed`; they are then asked for, and the read fails to be tried again.
    [[gnu::cold]] bool asksForMore(qint64 needed)
    {
        if (!m_source || needed > m_total || offsetOf(m_end) >= m_total)
            return false;
        m_need = needed;
        return true;
    }
    // Fills the window so that it holds m_need, keeping the bytes from `keep`
    // on; m_pos goes back to `keep`. False on a read error.
    [[gnu::cold]] bool refill(const char* keep);
    // After a read failed: true when it failed only for bytes that the window
    // now holds, and m_pos is back at `start` to read it again.
    [[gnu::cold]] bool readAgain(const char* start) { return m_need >= 0 && refill(start); }

    [[gnu::cold]] bool fail(const char* field, const QString& problem, const char* at)
    {
        QString where = latin1(field);
        if (m_entry > 0)
            where = QStringLiteral("%1 %2, %3").arg(latin1(m_section)).arg(m_entry).arg(where);
        m_error = QStringLiteral("%1 at byte %2 (%3)").arg(problem).arg(offsetOf(at)).arg(where);
        return false;
    }
    [[gnu::cold]] bool endsEarly(const char* field)
    {
        return fail(field, QStringLiteral("the file ends early"), m_pos);
    }
    // The window holds fewer than `size` bytes from m_pos on.
    [[gnu::cold]] bool beyondWindow(qint64 size, const char* field)
    {
        if (asksForMore(offsetOf(m_pos) + size))
            return false;
        return endsEarly(field);
    }

    [[gnu::cold]] bool unknownTag(quint16 tag, const char* field)
    {
        return fail(field, QStringLiteral("unknown type tag %1").arg(tag), m_pos);
    }

    // An empty value (tag 0) reads as 0, for counts and text lengths alike.
    // Inlined, as it runs for every text field; the failures are out of line.
    // Every failure returns false itself rather than what the reporting
    // function returns: the compiler then knows that no field is read after
    // one, and keeps the position and the end in registers from field to
    // field instead of loading them again after each (10% more instructions
    // for a full read).
    [[gnu::always_inline]] bool readTagged(qint32& value, const char* field)
    {
        if (m_end - m_pos < 2) [[unlikely]] {
            beyondWindow(2, field);
            return false;
        }
        const auto tag = qFromLittleEndian<quint16>(m_pos);
        switch (tag) {
        case TagEmpty:
            value = 0;
            m_pos += 2;
            return true;
        case TagInt16:
            if (m_end - m_pos < 4) [[unlikely]] {
                beyondWindow(4, field);
                return false;
            }
            value = qFromLittleEndian<qint16>(m_pos + 2);
            m_pos += 4;
            return true;
        case TagInt32:
            if (m_end - m_pos < 6) [[unlikely]] {
                beyondWindow(6, field);
                return false;
            }
            value = qFromLittleEndian<qint32>(m_pos + 2);
            m_pos += 6;
            return true;
        default:
            [[unlikely]] unknownTag(tag, field);
            return false;
        }
    }

    bool readCount(qint32& count, const char* field)
    {
        const char* start = m_pos;
        if (!readTagged(count, field))
            return false;
        if (count < 0)
            return fail(field, QStringLiteral("negative count %1").arg(count), start);
        return true;
    }

    bool readInteger(Integer& value, const char* field)
    {
        if (m_end - m_pos < 2) [[unlikely]] {
            beyondWindow(2, field);
            return false;
        }
        value = qFromLittleEndian<qint16>(m_pos);
        m_pos += 2;
        return true;
    }

    bool readCurrency(Currency& value, const char* field)
    {
        if (m_end - m_pos < 8) [[unlikely]] {
            beyondWindow(8, field);
            return false;
        }
        value = Currency::fromRaw(qFromLittleEndian<qint64>(m_pos));
        m_pos += 8;
        return true;
    }

    // A text field, viewed where it lies in the bytes. Inlined into the entry
    // readers so that the views stay in registers.
    [[gnu::always_inline]] bool readText(std::string_view& text, const char* field)
    {
        const char* start = m_pos;
        qint32 length = 0;
        if (!readTagged(length, field))
            return false;
        if (length < 0 || length > m_end - m_pos) [[unlikely]] {
            textBeyondWindow(length, field, start);
            return false;
        }
        text = std::string_view(m_pos, static_cast<std::size_t>(length));
        m_pos += length;
        return true;
    }
    [[gnu::cold]] bool textBeyondWindow(qint32 length, const char* field, const char* start)
    {
        if (length < 0)
            return fail(field, QStringLiteral("negative text length %1").arg(length), start);
        if (length <= remaining() && asksForMore(offsetOf(m_pos) + length))
            return false;
        return fail(field,
                    QStringLiteral("the file ends early: a text of %1 bytes, %2 bytes remain")
                        .arg(length)
                        .arg(remaining()),
                    start);
    }
    // Each field's place depends on the length before it, so the processor
    // cannot run ahead by itself; asking for the bytes a page ahead saves much
    // of the wait for memory on a file larger than the caches.
    void prefetch(const char* at) const
    {
        constexpr qint64 Ahead = 4096;
        if (m_end - at > Ahead)
            __builtin_prefetch(at + Ahead);
    }

    [[gnu::always_inline]] bool keeps(std::string_view key) const
    {
        return !m_keyTest || m_keyTest(key);
    }

    // One field of an entry, into its Parsed value.
    [[gnu::always_inline]] bool readField(Currency& value, const char* name)
    {
        return readCurrency(value, name);
    }
    [[gnu::always_inline]] bool readField(Integer& value, const char* name)
    {
        return readInteger(value, name);
    }
    [[gnu::always_inline]] bool readField(std::string_view& text, const char* name)
    {
        return readText(text, name);
    }

    template <typename Record, std::size_t... I>
    [[gnu::always_inline]] bool readFields(Parsed<Record>& values, std::index_sequence<I...>)
    {
        return (readField(std::get<I>(values), std::get<I>(Entry<Record>::fields).name) && ...);
    }

    [[gnu::always_inline]] void storeField(SharedText& text, std::string_view view)
    {
        copyText(text, view, m_texts);
    }
    template <typename Value>
    [[gnu::always_inline]] static void storeField(Value& value, Value parsed)
    {
        value = parsed;
    }
    template <typename Record, std::size_t... I>
    [[gnu::always_inline]] void store(Record& record, const Parsed<Record>& values,
                                      std::index_sequence<I...>)
    {
        (storeField(record.*(std::get<I>(Entry<Record>::fields).member), std::get<I>(values)), ...);
    }

    // One entry, read whole; then kept, filled in place at the end of its
    // table, or passed over. `kept`: the key test has already kept it.
    template <typename Record>
    bool readEntry(Table<Record>& table, bool kept)
    {
        constexpr auto fields = std::make_index_sequence<std::tuple_size_v<Parsed<Record>>>();
        Parsed<Record> values;
        if (!readFields<Record>(values, fields))
            return false;
        if constexpr (constexpr int key = keyField<Record>(); key >= 0) {
            if (!kept && !keeps(std::get<static_cast<std::size_t>(key)>(values)))
                return true;
        }
        store(table.append(), values, fields);
        return true;
    }

    // One field of a plain entry (below), by its size alone; false for a
    // text with another tag than 2, a negative length, or a field that does
    // not end in the window.
    //
    // Where a text's first four bytes (tag 2 and the length) have been the
    // same for SteadyRun entries in a row, as a book's keys and dates are,
    // the next field's place is taken from the size expected, not from the
    // length loaded: the processor, guessing the comparison right, goes on
    // to the next fields while the bytes are still being compared. Each
    // field's place otherwise waits for the load of the length before it,
    // and that chain was most of the time of passing over an entry. For a
    // field of varying length whether it repeats is counted without a
    // branch, which the processor would often guess wrong.
    template <typename Value>
    [[gnu::always_inline]] static bool walkField(const char*& at, const char* end,
                                                 std::string_view& text, SteadyLength& steady)
    {
        if constexpr (std::is_same_v<Value, SharedText>) {
            if (end - at < 4)
                return false;
            const quint32 word = qFromLittleEndian<quint32>(at);
            if (steady.run >= SteadyRun) {
                const qint64 size = steady.size();
                if (word == steady.word && end - at >= size) [[likely]] {
                    text = std::string_view(at + 4, static_cast<std::size_t>(size - 4));
                    at += size;
                    return true;
                }
                steady.run = 0;
            }
            // Tag 2 and a length whose sign bit is clear, in one test.
            if ((word & 0x8000FFFFu) != TagInt16)
                return false;
            const qint64 length = word >> 16;
            if (end - at - 4 < length)
                return false;
            steady.run = word == steady.word ? steady.run + 1 : 0;
            steady.word = word;
            text = std::string_view(at + 4, static_cast<std::size_t>(length));
            at += 4 + length;
        } else {
            static_assert(FixedSize<Value> > 0, "a field of a type the book file does not store");
            if (end - at < FixedSize<Value>)
                return false;
            at += FixedSize<Value>;
        }
        return true;
    }
    template <typename Record, typename Value>
    static Value valueOf(const Field<Record, Value>&);
    template <typename Record, std::size_t... I>
    [[gnu::always_inline]] static bool
    walkFields(const char*& at, const char* end, std::string_view (&texts)[sizeof...(I)],
               SteadyLengths<Record>& steady, std::index_sequence<I...>)
    {
        return (walkField<decltype(valueOf(std::get<I>(Entry<Record>::fields)))>(at, end, texts[I],
                                                                                 steady[I]) &&
                ...);
    }

    enum class Look { PassedOver, Kept, Unusual };

    // A filtered read's pass over the entries of a table from m_entry on, up
    // to the count. A plain entry, every text with tag 2 and the whole entry
    // within the window, as nearly all are, is walked by its fields' sizes
    // alone, and passed over when the key test (its screen first, inline)
    // turns its key down. The ordinary path reads such an entry without a
    // failure (its checks are the ones made here: a known tag, a length that
    // is not negative, the bytes in the window), so passing over it changes
    // nothing about what a read refuses or why. The pass stops at an entry
    // that is not plain (Unusual), without asking the test about it, and at
    // one whose key is kept (Kept), for the ordinary path to read and fill;
    // the test is asked once per entry either way. Position and count stay
    // in registers from entry to entry: no views, failures or tags but 2 to
    // note, about a third of the ordinary path's instructions.
    template <typename Record>
    [[gnu::always_inline]] Look passOver(qint32 count, SteadyLengths<Record>& steady)
    {
        constexpr std::size_t fields = std::tuple_size_v<Parsed<Record>>;
        constexpr auto key = static_cast<std::size_t>(keyField<Record>());
        const char* at = m_pos;
        const char* const end = m_end;
        qint32 entry = m_entry;
        Look look = Look::PassedOver;
        for (; entry <= count; ++entry) {
            prefetch(at);
            const char* next = at;
            std::string_view texts[fields];
            if (!walkFields<Record>(next, end, texts, steady, std::make_index_sequence<fields>())) {
                look = Look::Unusual;
                break;
            }
            if ((!m_screen || m_screen->admits(texts[key])) && m_keyTest.testAlone(texts[key])) {
                look = Look::Kept;
                break;
            }
            at = next;
        }
        m_pos = at;
        m_entry = entry;
        return look;
    }

    template <typename Record>
    bool readSection(Table<Record>& table, qint32 count)
    {
        m_section = Entry<Record>::section;
        SteadyLengths<Record> steady;
        for (m_entry = 1; m_entry <= count; ++m_entry) {
            bool kept = false;
            if constexpr (keyField<Record>() >= 0) {
                if (m_filtered) {
                    const Look look = passOver<Record>(count, steady);
                    if (look == Look::PassedOver)
                        break;
                    kept = look == Look::Kept;
                }
            }
            prefetch(m_pos);
            const char* start = m_pos;
            if (!readEntry(table, kept)) [[unlikely]] {
                if (!readAgain(start))
                    return false;
                --m_entry;
            }
        }
        m_entry = 0;
        return true;
    }

    bool readHeader(qint32 (&counts)[4], Integer& balanceCount);

    const char* m_begin = nullptr;
    const char* m_pos = nullptr;
    const char* m_end = nullptr;
    qint64 m_base = 0;  // the file offset of m_begin
    qint64 m_total = 0; // the file's size: no read goes past it
    qint64 m_need = -1; // the file offset the window must reach, when asked
    qint64 m_chunk = 0; // the source's chunk size
    BookSource* m_source = nullptr;
    std::unique_ptr<char[]> m_buffer;
    qint64 m_capacity = 0;
    const RecordFilter& m_filter;
    KeyTest m_keyTest;                   // empty: every record is kept
    bool m_filtered = false;             // m_keyTest is not empty
    const KeyScreen* m_screen = nullptr; // m_keyTest's
    SharedText::Interner m_texts;
    // Where the parser is, for the error text.
    const char* m_section = "";
    qint32 m_entry = 0;
    QString m_error;
};

bool BookParser::refill(const char* keep)
{
    const qint64 keepOffset = offsetOf(keep);
    const qint64 kept = m_end - keep;
    const qint64 filled = offsetOf(m_end);
    // Reads start and end on chunk boundaries (the last ends with the file),
    // whatever the entries ask for.
    const qint64 wanted = std::max(m_need, filled + 1);
    const qint64 until = std::min(m_total, (wanted + m_chunk - 1) / m_chunk * m_chunk);
    const qint64 size = kept + (until - filled);
    m_need = -1;
    if (size > m_capacity) {
        const qint64 capacity = std::max(size, m_chunk + 4096);
        auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(capacity));
        if (kept > 0)
            std::memcpy(buffer.get(), keep, static_cast<std::size_t>(kept));
        m_buffer = std::move(buffer);
        m_capacity = capacity;
    } else if (kept > 0) {
        std::memmove(m_buffer.get(), keep, static_cast<std::size_t>(kept));
    }
    char* const begin = m_buffer.get();
    qint64 got = kept;
    while (keepOffset + got < until) {
        const qint64 n = m_source->read(begin + got, until - (keepOffset + got));
        if (n < 0) {
            m_error = QStringLiteral("cannot read the file at byte %1: %2")
                          .arg(keepOffset + got)
                          .arg(m_source->error());
            return false;
        }
        if (n == 0) {
            // The file became shorter than it was when it was opened.
            m_total = keepOffset + got;
            break;
        }
        got += n;
    }
    m_begin = begin;
    m_base = keepOffset;
    m_pos = begin;
    m_end = begin + got;
    return true;
}

bool BookParser::readHeader(qint32 (&counts)[4], Integer& balanceCount)
{
    qint32 reserved = 0;
    if (!(readCount(counts[0], "card count") && readCount(counts[1], "payment count") &&
          readCount(counts[2], "purchase count") && readCount(counts[3], "advance count")))
        return false;
    const char* balanceCountAt = m_pos;
    if (!readInteger(balanceCount, "balance count"))
        return false;
    if (balanceCount < 0)
        return fail("balance count", QStringLiteral("negative count %1").arg(balanceCount),
                    balanceCountAt);
    return readTagged(reserved, "reserved value");
}

Result<CardBook> BookParser::parse()
{
    qint32 counts[4] = {};
    Integer balanceCount = 0;
    if (m_source) {
        m_need = std::min(m_total, MaxHeaderSize);
        if (!refill(m_pos))
            return Result<CardBook>::failure(m_error);
    }
    for (const char* start = m_pos; !readHeader(counts, balanceCount); start = m_pos)
        if (!readAgain(start))
            return Result<CardBook>::failure(m_error);
    const auto [cardCount, paymentCount, purchaseCount, advanceCount] = counts;

    // Nothing is allocated for the entries before the counts are known to fit in
    // what remains of the file.
    const qint64 needed =
        cardCount * minEntrySize<CardRecord>() + paymentCount * minEntrySize<PaymentRecord>() +
        purchaseCount * minEntrySize<PurchaseRecord>() +
        advanceCount * minEntrySize<AdvanceRecord>() + balanceCount * minEntrySize<BalanceRecord>();
    if (needed > remaining()) {
        fail("header",
             QStringLiteral("the counts (%1 cards, %2 payments, %3 purchases, %4 advances, %5 "
                            "balance records) need at least %6 bytes, but only %7 remain")
                 .arg(cardCount)
                 .arg(paymentCount)
                 .arg(purchaseCount)
                 .arg(advanceCount)
                 .arg(balanceCount)
                 .arg(needed)
                 .arg(remaining()),
             m_pos);
        return Result<CardBook>::failure(m_error);
    }

    CardBook book;
    book.Cards.reserve(cardCount);
    if (!readSection(book.Cards, cardCount))
        return Result<CardBook>::failure(m_error);

    if (m_filter)
        m_keyTest = m_filter(book.Cards);
    m_filtered = static_cast<bool>(m_keyTest);
    m_screen = m_keyTest.screen();
    // The tables take the file's counts. A filtered read keeps few records as
    // a rule, but this costs it address space only: pages that are never
    // filled are never mapped, and no growth step copies the kept records
    // into fresh pages (the faults for those were a third of a report's).
    // Should the address space be short, its tables grow as they are filled.
    try {
        book.Payments.reserve(paymentCount);
        book.Purchases.reserve(purchaseCount);
        book.Advances.reserve(advanceCount);
        book.Balances.reserve(balanceCount);
    } catch (const std::bad_alloc&) {
        if (!m_filtered)
            throw;
    }
    const bool entriesRead =
        readSection(book.Payments, paymentCount) && readSection(book.Purchases, purchaseCount) &&
        readSection(book.Advances, advanceCount) && readSection(book.Balances, balanceCount);
    if (!entriesRead)
        return Result<CardBook>::failure(m_error);
    return book;
}

qint64 taggedSize(qint64 value) { return value <= MaxInt16 ? 4 : 6; }

// A text field's value as bytes.
template <typename Value>
constexpr bool IsText = std::is_convertible_v<const Value&, std::string_view>;

qint64 textSize(std::string_view text)
{
    const auto length = static_cast<qint64>(text.size());
    return taggedSize(length) + length;
}

// The exact size of the book's file, or nothing when a text is too long for a
// 32-bit length.
std::optional<qint64> fileSize(const CardBook& book)
{
    qint64 size = taggedSize(book.Cards.count()) + taggedSize(book.Payments.count()) +
                  taggedSize(book.Purchases.count()) + taggedSize(book.Advances.count()) + 2 + 2;
    std::size_t longest = 0;
    const auto entries = [&]<typename Record>(const Table<Record>& table) {
        for (const Record& record : table)
            forEachField<Record>([&]<typename Value>(const Field<Record, Value>& f) {
                if constexpr (IsText<Value>) {
                    const std::string_view text = record.*f.member;
                    longest = std::max(longest, text.size());
                    size += textSize(text);
                } else {
                    size += FixedSize<Value>;
                }
            });
    };
    entries(book.Cards);
    entries(book.Payments);
    entries(book.Purchases);
    entries(book.Advances);
    entries(book.Balances);
    if (longest > static_cast<std::size_t>(MaxInt32))
        return std::nullopt;
    return size;
}

// Why a book cannot be stored, or nothing when it can: the checks that need no
// walk over its records (a text's length is checked as it is written).
std::optional<QString> countRefusal(const CardBook& book)
{
    if (book.Balances.count() <= MaxBalanceRecords)
        return std::nullopt;
    return QStringLiteral("a book file holds at most %1 balance records (the interest and "
                          "balance of a card's month), this book has %2; deleting a card that "
                          "is no longer needed removes its records")
        .arg(MaxBalanceRecords)
        .arg(book.Balances.count());
}

QString textTooLong()
{
    return QStringLiteral("a text of the book is longer than a book file can hold (%1 bytes)")
        .arg(MaxInt32);
}

// Copies a text's bytes. Most texts of a book are a few bytes long: those are
// copied by a few fixed-size moves in place of a call of memcpy each.
[[gnu::always_inline]] inline void copyText(char* to, const char* from, std::size_t size)
{
    if (size >= 8) {
        if (size > 16) {
            std::memcpy(to, from, size);
            return;
        }
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
    } else if (size > 0) {
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
}

// Writes the book's bytes. Into one buffer that fileSize() sized exactly
// (Pieces false), or piece by piece into a BookSink (Pieces true): the entries
// are written into one of two buffers, which goes to the sink whenever the
// next entry might not fit in what is left of it, and the next entries into
// the other one while the sink may still be writing the first.
template <bool Pieces>
class BookWriter {
public:
    explicit BookWriter(char* out) requires(!Pieces)
        : m_pos(out)
    {}

    explicit BookWriter(BookSink& sink) requires Pieces
        : m_sink(&sink),
          m_pieceSize(std::max(sink.pieceSize(), MinBookPiece))
    {
        for (auto& buffer : m_buffers)
            buffer = std::make_unique<char[]>(static_cast<std::size_t>(m_pieceSize));
        start(0);
    }

    // The end of what was written; with Pieces, nullptr after a failure.
    char* write(const CardBook& book)
    {
        putTagged(book.Cards.count());
        putTagged(book.Payments.count());
        putTagged(book.Purchases.count());
        putTagged(book.Advances.count());
        putInteger(static_cast<Integer>(book.Balances.count()));
        put16(TagEmpty); // the reserved value

        const bool written = putEntries(book.Cards) && putEntries(book.Payments) &&
                             putEntries(book.Purchases) && putEntries(book.Advances) &&
                             putEntries(book.Balances);
        if constexpr (Pieces) {
            // The sink is done with every piece before the buffers go.
            const bool last = written && hand();
            const bool finished = m_sink->finish();
            return last && finished ? m_pos : nullptr;
        }
        return m_pos;
    }

    // Why a write with Pieces failed: a text too long, or the sink's reason.
    QString error() const
    {
        if constexpr (Pieces)
            return m_textTooLong ? textTooLong() : m_sink->error();
        return QString();
    }

private:
    // A text up to this long is written with its entry; a longer one (rare)
    // may be cut over pieces.
    static constexpr qint64 LongText = 1024;
    static_assert(LongText <= MaxInt16, "a short text's length takes tag 2");

    // The most bytes an entry takes when none of its texts is long.
    template <typename Record>
    static consteval qint64 entryRoom()
    {
        qint64 size = 0;
        forEachField<Record>([&]<typename Value>(const Field<Record, Value>&) {
            size += IsText<Value> ? 4 + LongText : FixedSize<Value>;
        });
        return size;
    }
    static constexpr qint64 MaxEntryRoom =
        std::max({entryRoom<CardRecord>(), entryRoom<PaymentRecord>(), entryRoom<PurchaseRecord>(),
                  entryRoom<AdvanceRecord>(), entryRoom<BalanceRecord>()});
    static_assert(2 * MaxEntryRoom <= MinBookPiece, "a piece holds an entry and more");

    template <typename Record>
    bool putEntries(const Table<Record>& table)
    {
        for (const Record& record : table) {
            if constexpr (Pieces) {
                if (m_end - m_pos < entryRoom<Record>() && !hand()) [[unlikely]]
                    return false;
            }
            forEachField<Record>([&]<typename Value>(const Field<Record, Value>& f) {
                if constexpr (IsText<Value>)
                    putText(std::string_view(record.*f.member));
                else
                    put(record.*f.member);
            });
            if constexpr (Pieces) {
                if (m_failed) [[unlikely]]
                    return false;
            }
        }
        return true;
    }
    void put(Currency value) { putCurrency(value); }
    void put(Integer value) { putInteger(value); }

    void put16(quint16 value)
    {
        qToLittleEndian<quint16>(value, m_pos);
        m_pos += 2;
    }
    void putInteger(Integer value)
    {
        qToLittleEndian<qint16>(value, m_pos);
        m_pos += 2;
    }
    void putCurrency(Currency value)
    {
        qToLittleEndian<qint64>(value.raw(), m_pos);
        m_pos += 8;
    }
    // Counts and lengths up to 32767 take tag 2, larger ones tag 3.
    void putTagged(qint64 value)
    {
        if (value <= MaxInt16) {
            put16(TagInt16);
            qToLittleEndian<qint16>(static_cast<qint16>(value), m_pos);
            m_pos += 2;
        } else {
            put16(TagInt32);
            qToLittleEndian<qint32>(static_cast<qint32>(value), m_pos);
            m_pos += 4;
        }
    }
    void putText(std::string_view text)
    {
        const std::size_t size = text.size();
        if (size > static_cast<std::size_t>(LongText)) [[unlikely]] {
            putLongText(text);
            return;
        }
        // Tag 2 and the length as one little-endian 32-bit value.
        qToLittleEndian<quint32>(quint32(TagInt16) | quint32(size) << 16, m_pos);
        copyText(m_pos + 4, text.data(), size);
        m_pos += 4 + size;
    }
    [[gnu::noinline]] void putLongText(std::string_view text)
    {
        if constexpr (Pieces) {
            if (m_failed)
                return;
            if (text.size() > static_cast<std::size_t>(MaxInt32)) {
                m_textTooLong = true;
                m_failed = true;
                return;
            }
        }
        putTagged(static_cast<qint64>(text.size()));
        if constexpr (Pieces) {
            // Cut over as many pieces as it takes; the entry's other fields
            // find the room of an entry after it.
            while (!text.empty()) {
                if (m_pos == m_end && !hand())
                    return;
                const std::size_t part =
                    std::min(text.size(), static_cast<std::size_t>(m_end - m_pos));
                std::memcpy(m_pos, text.data(), part);
                m_pos += part;
                text.remove_prefix(part);
            }
            if (m_end - m_pos < MaxEntryRoom)
                hand();
        } else {
            std::memcpy(m_pos, text.data(), text.size());
            m_pos += text.size();
        }
    }

    // Hands the bytes of the current buffer to the sink and goes on in the
    // other one; false (and the write fails) when the sink failed.
    bool hand() requires Pieces
    {
        const qint64 size = m_pos - m_start;
        if (size > 0 && !m_sink->write(m_start, size)) {
            // The sink holds no bytes after a failure: the fields still to
            // come of this entry go to the same buffer again, and nowhere.
            m_failed = true;
            start(m_current);
            return false;
        }
        start(1 - m_current);
        return true;
    }
    void start(int buffer) requires Pieces
    {
        m_current = buffer;
        m_start = m_buffers[buffer].get();
        m_pos = m_start;
        m_end = m_start + m_pieceSize;
    }

    char* m_pos = nullptr;
    // With Pieces only.
    BookSink* m_sink = nullptr;
    qint64 m_pieceSize = 0;
    std::unique_ptr<char[]> m_buffers[2];
    int m_current = 0;
    char* m_start = nullptr;
    char* m_end = nullptr;
    bool m_failed = false;
    bool m_textTooLong = false;
};

// A device may take fewer bytes than it is given; the rest is offered again
// until it takes none or reports an error.
Status writeAll(QIODevice& device, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = device.write(bytes.constData() + done, bytes.size() - done);
        if (written < 0)
            return Status::failure(device.errorString());
        if (written == 0)
            return Status::failure(
                QStringLiteral("only %1 of %2 bytes could be written").arg(done).arg(bytes.size()));
        done += written;
    }
    return Status::success();
}

} // namespace

Result<CardBook> readCardBook(QByteArrayView bytes, const RecordFilter& filter)
{
    try {
        return BookParser(bytes, filter).parse();
    } catch (const std::bad_alloc&) {
        return Result<CardBook>::failure(QStringLiteral("not enough memory to read the book"));
    }
}

Result<CardBook> readCardBook(QByteArrayView bytes) { return readCardBook(bytes, RecordFilter()); }

Result<CardBook> readCardBook(const QByteArray& bytes)
{
    return readCardBook(QByteArrayView(bytes), RecordFilter());
}

Result<CardBook> readCardBook(BookSource& source, const RecordFilter& filter)
{
    try {
        return BookParser(source, filter).parse();
    } catch (const std::bad_alloc&) {
        return Result<CardBook>::failure(QStringLiteral("not enough memory to read the book"));
    }
}

Result<QByteArray> writeCardBook(const CardBook& book)
{
    if (const std::optional<QString> refusal = countRefusal(book))
        return Result<QByteArray>::failure(*refusal);
    const std::optional<qint64> size = fileSize(book);
    if (!size)
        return Result<QByteArray>::failure(textTooLong());

    QByteArray bytes;
    try {
        bytes = QByteArray(*size, Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        return Result<QByteArray>::failure(QStringLiteral("not enough memory to write the book"));
    }
    [[maybe_unused]] const char* end = BookWriter<false>(bytes.data()).write(book);
    assert(end == bytes.constData() + bytes.size());
    return bytes;
}

Status checkStorable(const CardBook& book)
{
    if (const std::optional<QString> refusal = countRefusal(book))
        return Status::failure(*refusal);
    return Status::success();
}

Status writeCardBook(const CardBook& book, BookSink& sink)
{
    if (const std::optional<QString> refusal = countRefusal(book)) {
        static_cast<void>(sink.finish());
        return Status::failure(*refusal);
    }
    try {
        BookWriter<true> writer(sink);
        if (!writer.write(book))
            return Status::failure(writer.error());
    } catch (const std::bad_alloc&) {
        static_cast<void>(sink.finish());
        return Status::failure(QStringLiteral("not enough memory to write the book"));
    }
    return Status::success();
}

Status writeCardBook(const CardBook& book, QIODevice& device)
{
    Result<QByteArray> bytes = writeCardBook(book);
    if (!bytes)
        return Status::failure(bytes.error());
    return writeAll(device, bytes.value());
}

QString decodeBookPath(const Text& bookPath)
{
    return QFile::decodeName(QByteArray(bookPath.data(), static_cast<qsizetype>(bookPath.size())));
}

Text encodeBookPath(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    return Text(name.constData(), static_cast<std::size_t>(name.size()));
}

} // namespace varnet
