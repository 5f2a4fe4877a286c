#include "tools/reportbook.h"

#include "book/keymap.h"

#include <QFile>
#include <QtEndian>

#include <cstdint>
#include <string_view>

namespace varnet {

namespace {

// Reads the encodings of a book file from a byte range. Every read checks the
// bytes that remain; after the first failure all reads fail.
class Cursor {
public:
    Cursor(const char* begin, const char* end) : m_pos(begin), m_end(end) {}

    bool tagged(std::int32_t& value)
    {
        if (!has(2))
            return false;
        switch (qFromLittleEndian<std::uint16_t>(m_pos)) {
        case 0:
            value = 0;
            m_pos += 2;
            return true;
        case 2:
            if (!has(4))
                return false;
            value = qFromLittleEndian<std::int16_t>(m_pos + 2);
            m_pos += 4;
            return true;
        case 3:
            if (!has(6))
                return false;
            value = qFromLittleEndian<std::int32_t>(m_pos + 2);
            m_pos += 6;
            return true;
        default:
            return false;
        }
    }
    bool count(std::int32_t& value) { return tagged(value) && value >= 0; }
    bool integer(Integer& value)
    {
        if (!has(2))
            return false;
        value = qFromLittleEndian<std::int16_t>(m_pos);
        m_pos += 2;
        return true;
    }
    bool currency(Currency& value)
    {
        if (!has(8))
            return false;
        value = Currency::fromRaw(qFromLittleEndian<std::int64_t>(m_pos));
        m_pos += 8;
        return true;
    }
    // A text field, viewed where it lies in the bytes.
    bool text(std::string_view& value)
    {
        std::int32_t length = 0;
        if (!tagged(length) || length < 0 || !has(length))
            return false;
        value = std::string_view(m_pos, static_cast<std::size_t>(length));
        m_pos += length;
        return true;
    }
    bool text(Text& value)
    {
        std::string_view view;
        if (!text(view))
            return false;
        value.assign(view);
        return true;
    }
    // Each field's place depends on the length before it, so the processor
    // cannot run ahead by itself; asking for the bytes a page ahead halves the
    // time of a pass over a large file.
    void prefetch() const
    {
        constexpr std::int64_t Ahead = 4096;
        if (m_end - m_pos > Ahead)
            __builtin_prefetch(m_pos + Ahead);
    }

private:
    bool has(std::int64_t n) const { return m_end - m_pos >= n; }

    const char* m_pos;
    const char* m_end;
};

bool readCard(Cursor& in, CardRecord& card)
{
    return in.currency(card.CreditLimit) && in.currency(card.InterestRate) && in.integer(card.PaymentDueDay) &&
           in.integer(card.CardKind) && in.text(card.AccountNumber) && in.text(card.Institution) &&
           in.text(card.Address) && in.text(card.City) && in.text(card.State) && in.text(card.Zip) &&
           in.text(card.InfoPhone) && in.text(card.LostPhone) && in.text(card.MemberSince) &&
           in.text(card.ExpirationDate);
}

// Where the folded records of a wanted key stand in the kept tables (0: none
// yet).
struct KeptPositions {
    int payment = 0;
    int purchase = 0;
    int advance = 0;
    bool balance = false;
};

class ReportReader {
public:
    ReportReader(QByteArrayView bytes, KeptRecords kept)
        : m_in(bytes.data(), bytes.data() + bytes.size()), m_kept(kept)
    {
    }

    std::optional<CardBook> read(const WantedKeys& wanted)
    {
        std::int32_t cards = 0;
        std::int32_t payments = 0;
        std::int32_t purchases = 0;
        std::int32_t advances = 0;
        Integer balances = 0;
        std::int32_t reserved = 0;
        if (!(m_in.count(cards) && m_in.count(payments) && m_in.count(purchases) && m_in.count(advances) &&
              m_in.integer(balances) && balances >= 0 && m_in.tagged(reserved)))
            return std::nullopt;

        for (std::int32_t i = 0; i < cards; ++i) {
            // Grown one by one: a damaged count must not reserve memory the
            // file cannot fill.
            if (!readCard(m_in, m_book.Cards.append()))
                return std::nullopt;
        }
        for (const Text& key : wanted(m_book.Cards)) {
            bool added = false;
            m_wanted.entry(key, added);
        }
        if (!readPayments(payments) || !readPurchases(purchases) || !readAdvances(advances) ||
            !readBalances(balances))
            return std::nullopt;
        return std::move(m_book);
    }

private:
    // Keeps a transaction of a wanted key: whole, or added into the one
    // record of its key that `position` names.
    template <typename Record, typename FillWhole>
    void keep(Table<Record>& table, int& position, Currency amount, std::string_view key,
              FillWhole fillWhole)
    {
        if (m_kept == KeptRecords::Whole) {
            Record& record = table.append();
            record.Amount = amount;
            record.Key.assign(key);
            fillWhole(record);
        } else if (position == 0) {
            Record& record = table.append();
            record.Amount = amount;
            record.Key.assign(key);
            position = table.count();
        } else {
            table.at(position).Amount += amount;
        }
    }

    bool readPayments(std::int32_t n)
    {
        for (std::int32_t i = 0; i < n; ++i) {
            m_in.prefetch();
            Currency amount;
            std::string_view key, method, place, date;
            if (!(m_in.currency(amount) && m_in.text(key) && m_in.text(method) && m_in.text(place) &&
                  m_in.text(date)))
                return false;
            if (KeptPositions* kept = m_wanted.find(key))
                keep(m_book.Payments, kept->payment, amount, key, [&](PaymentRecord& r) {
                    r.Method.assign(method);
                    r.Place.assign(place);
                    r.EntryDate.assign(date);
                });
        }
        return true;
    }
    bool readPurchases(std::int32_t n)
    {
        for (std::int32_t i = 0; i < n; ++i) {
            m_in.prefetch();
            Currency amount;
            std::string_view key, item, place, date;
            if (!(m_in.currency(amount) && m_in.text(key) && m_in.text(item) && m_in.text(place) &&
                  m_in.text(date)))
                return false;
            if (KeptPositions* kept = m_wanted.find(key))
                keep(m_book.Purchases, kept->purchase, amount, key, [&](PurchaseRecord& r) {
                    r.Item.assign(item);
                    r.Place.assign(place);
                    r.EntryDate.assign(date);
                });
        }
        return true;
    }
    bool readAdvances(std::int32_t n)
    {
        for (std::int32_t i = 0; i < n; ++i) {
            m_in.prefetch();
            Currency amount;
            std::string_view key, place, date;
            if (!(m_in.currency(amount) && m_in.text(key) && m_in.text(place) && m_in.text(date)))
                return false;
            if (KeptPositions* kept = m_wanted.find(key))
                keep(m_book.Advances, kept->advance, amount, key, [&](AdvanceRecord& r) {
                    r.Place.assign(place);
                    r.EntryDate.assign(date);
                });
        }
        return true;
    }
    bool readBalances(std::int32_t n)
    {
        for (std::int32_t i = 0; i < n; ++i) {
            m_in.prefetch();
            BalanceRecord record;
            std::string_view key;
            if (!(m_in.currency(record.InterestPaid) && m_in.text(key) && m_in.currency(record.Balance)))
                return false;
            KeptPositions* kept = m_wanted.find(key);
            if (!kept || (m_kept == KeptRecords::Folded && kept->balance))
                continue;
            kept->balance = true;
            record.Key.assign(key);
            m_book.Balances.append(std::move(record));
        }
        return true;
    }

    Cursor m_in;
    KeptRecords m_kept;
    KeyMap<KeptPositions> m_wanted;
    CardBook m_book;
};

} // namespace

std::optional<CardBook> ReadReportBook(QByteArrayView bytes, const WantedKeys& wanted, KeptRecords kept)
{
    return ReportReader(bytes, kept).read(wanted);
}

std::optional<CardBook> ReadReportBookFile(const QString& path, const WantedKeys& wanted, KeptRecords kept)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A mapped file is read in place, without a copy; what cannot be mapped
    // (an empty file, a pipe) is read whole. Saving a book renames a new file
    // over the old one, so a save during the report leaves the mapped file
    // intact; only a program that cuts the file short in place could end the
    // report (with SIGBUS).
    if (const qint64 size = file.size(); size > 0) {
        if (const uchar* mapped = file.map(0, size))
            return ReadReportBook(QByteArrayView(mapped, size), wanted, kept);
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return ReadReportBook(QByteArrayView(bytes), wanted, kept);
}

} // namespace varnet
