#include "book/editing/bookedit.h"

#include <QtEndian>

#include <concepts>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

namespace varnet {

namespace {

// The fields AccountData and InstitutionData share with CardRecord, which
// has them by the same names: one list serves the copy both ways.
template <typename Holder>
auto accountFields(Holder& holder)
{
    return std::tie(holder.CardKind, holder.AccountNumber, holder.CreditLimit, holder.InterestRate,
                    holder.PaymentDueDay, holder.MemberSince, holder.ExpirationDate);
}

template <typename Holder>
auto institutionFields(Holder& holder)
{
    return std::tie(holder.Institution, holder.Address, holder.City, holder.State, holder.Zip,
                    holder.InfoPhone, holder.LostPhone);
}

} // namespace

AccountData accountOf(const CardRecord& card)
{
    AccountData account;
    accountFields(account) = accountFields(card);
    return account;
}

InstitutionData institutionOf(const CardRecord& card)
{
    InstitutionData institution;
    institutionFields(institution) = institutionFields(card);
    return institution;
}

void setAccount(CardRecord& card, const AccountData& account)
{
    accountFields(card) = accountFields(account);
}

void setInstitution(CardRecord& card, const InstitutionData& institution)
{
    institutionFields(card) = institutionFields(institution);
}

CardRecord cardOf(const AccountData& account, const InstitutionData& institution)
{
    CardRecord card;
    setAccount(card, account);
    setInstitution(card, institution);
    return card;
}

namespace {

template <typename Record>
QString recordName()
{
    if constexpr (std::is_same_v<Record, PaymentRecord>)
        return QStringLiteral("Payment");
    else if constexpr (std::is_same_v<Record, PurchaseRecord>)
        return QStringLiteral("Purchase");
    else
        return QStringLiteral("Advance");
}

QString importName(int rows)
{
    return rows == 1 ? QStringLiteral("Import of 1 Row")
                     : QStringLiteral("Import of %1 Rows").arg(rows);
}

struct Namer {
    QString operator()(const NoEdit&) const { return {}; }
    QString operator()(const AddCard&) const { return QStringLiteral("Add Card"); }
    QString operator()(const RemoveAddedCard&) const { return QStringLiteral("Add Card"); }
    QString operator()(const DeleteCard&) const { return QStringLiteral("Delete Card"); }
    QString operator()(const RestoreCard&) const { return QStringLiteral("Delete Card"); }
    QString operator()(const SetAccountData&) const { return QStringLiteral("Edit Account Data"); }
    QString operator()(const SetInstitutionData&) const { return QStringLiteral("Edit Bank Data"); }
    template <typename Record>
    QString operator()(const AddRecord<Record>&) const
    {
        return QStringLiteral("Add ") + recordName<Record>();
    }
    template <typename Record>
    QString operator()(const RemoveLastRecord<Record>&) const
    {
        return QStringLiteral("Add ") + recordName<Record>();
    }
    template <typename Record>
    QString operator()(const ReplaceRecord<Record>&) const
    {
        return QStringLiteral("Edit ") + recordName<Record>();
    }
    template <typename Record>
    QString operator()(const RemoveRecord<Record>&) const
    {
        return QStringLiteral("Delete ") + recordName<Record>();
    }
    template <typename Record>
    QString operator()(const RestoreRecord<Record>&) const
    {
        return QStringLiteral("Delete ") + recordName<Record>();
    }
    QString operator()(const SetMonthFigures&) const
    {
        return QStringLiteral("Interest and Balance");
    }
    QString operator()(const ImportRows& edit) const { return importName(edit.rowCount()); }
    QString operator()(const RemoveImportedRows& edit) const { return importName(edit.rowCount()); }
};

} // namespace

QString editName(const BookEdit& edit) { return std::visit(Namer{}, edit); }

namespace {

// --- The fields of every record and edit, in the order they are encoded ---

template <typename T, typename U>
concept Is = std::same_as<std::remove_const_t<T>, U>;

// T is Kind<Record> for some record.
template <typename T, template <typename> class Kind>
concept Of = requires(std::remove_const_t<T>* value)
{
    []<typename Record>(Kind<Record>*) {}(value);
};

auto fieldsOf(Is<CardRecord> auto& r)
{
    return std::tie(r.CreditLimit, r.AccountNumber, r.InterestRate, r.PaymentDueDay, r.CardKind,
                    r.Institution, r.Address, r.State, r.City, r.Zip, r.InfoPhone, r.LostPhone,
                    r.MemberSince, r.ExpirationDate);
}
auto fieldsOf(Is<PaymentRecord> auto& r)
{
    return std::tie(r.Amount, r.Method, r.Place, r.Key, r.EntryDate);
}
auto fieldsOf(Is<PurchaseRecord> auto& r)
{
    return std::tie(r.Amount, r.Item, r.Place, r.Key, r.EntryDate);
}
auto fieldsOf(Is<AdvanceRecord> auto& r) { return std::tie(r.Amount, r.Place, r.Key, r.EntryDate); }
auto fieldsOf(Is<BalanceRecord> auto& r) { return std::tie(r.InterestPaid, r.Balance, r.Key); }
auto fieldsOf(Is<AccountData> auto& a)
{
    return std::tie(a.CardKind, a.AccountNumber, a.CreditLimit, a.InterestRate, a.PaymentDueDay,
                    a.MemberSince, a.ExpirationDate);
}
auto fieldsOf(Is<InstitutionData> auto& i)
{
    return std::tie(i.Institution, i.Address, i.City, i.State, i.Zip, i.InfoPhone, i.LostPhone);
}

auto fieldsOf(Is<NoEdit> auto&) { return std::tie(); }
auto fieldsOf(Is<AddCard> auto& e) { return std::tie(e.Card); }
auto fieldsOf(Is<RemoveAddedCard> auto& e) { return std::tie(e.Card, e.Balance); }
auto fieldsOf(Is<DeleteCard> auto& e) { return std::tie(e.Card); }
auto fieldsOf(Is<RestoreCard> auto& e)
{
    return std::tie(e.Card, e.Record, e.Payments, e.Purchases, e.Advances, e.Balances);
}
auto fieldsOf(Is<SetAccountData> auto& e) { return std::tie(e.Card, e.Account); }
auto fieldsOf(Is<SetInstitutionData> auto& e) { return std::tie(e.Card, e.Institution); }
auto fieldsOf(Of<Placed> auto& p) { return std::tie(p.Position, p.Value); }
auto fieldsOf(Of<AddRecord> auto& e) { return std::tie(e.Value); }
auto fieldsOf(Of<RemoveLastRecord> auto&) { return std::tie(); }
auto fieldsOf(Of<ReplaceRecord> auto& e) { return std::tie(e.Position, e.Value); }
auto fieldsOf(Of<RemoveRecord> auto& e) { return std::tie(e.Position); }
auto fieldsOf(Of<RestoreRecord> auto& e) { return std::tie(e.Position, e.Value); }
auto fieldsOf(Is<SetMonthFigures> auto& e)
{
    return std::tie(e.Position, e.Key, e.InterestPaid, e.Balance);
}
auto fieldsOf(Is<ImportRows> auto& e) { return std::tie(e.Payments, e.Purchases, e.Advances); }
auto fieldsOf(Is<RemoveImportedRows> auto& e)
{
    return std::tie(e.Payments, e.Purchases, e.Advances);
}

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

// --- Writing ---------------------------------------------------------------

template <typename Number>
void putNumber(QByteArray& bytes, Number number)
{
    char little[sizeof(Number)];
    qToLittleEndian(number, little);
    bytes.append(little, qsizetype(sizeof(Number)));
}

template <typename T>
void put(QByteArray& bytes, const T& value)
{
    if constexpr (std::is_same_v<T, int>) {
        putNumber<qint32>(bytes, value);
    } else if constexpr (std::is_same_v<T, Integer>) {
        putNumber<qint16>(bytes, value);
    } else if constexpr (std::is_same_v<T, Currency>) {
        putNumber<qint64>(bytes, value.raw());
    } else if constexpr (std::is_same_v<T, Text> || std::is_same_v<T, SharedText>) {
        putNumber<quint32>(bytes, quint32(value.size()));
        bytes.append(value.data(), qsizetype(value.size()));
    } else if constexpr (IsVector<T>::value) {
        putNumber<quint32>(bytes, quint32(value.size()));
        for (const auto& item : value)
            put(bytes, item);
    } else {
        std::apply([&bytes](const auto&... field) { (put(bytes, field), ...); }, fieldsOf(value));
    }
}

// --- Reading ---------------------------------------------------------------

class Reader {
public:
    explicit Reader(QByteArrayView bytes)
        : m_bytes(bytes)
    {}

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_at == m_bytes.size(); }
    qsizetype remaining() const { return m_bytes.size() - m_at; }
    void fail() { m_ok = false; }

    template <typename Number>
    Number number()
    {
        if (!m_ok || remaining() < qsizetype(sizeof(Number))) {
            m_ok = false;
            return 0;
        }
        const Number value = qFromLittleEndian<Number>(m_bytes.data() + m_at);
        m_at += qsizetype(sizeof(Number));
        return value;
    }

    Text text(quint32 size)
    {
        if (!m_ok || remaining() < qsizetype(size)) {
            m_ok = false;
            return {};
        }
        Text value(m_bytes.data() + m_at, size);
        m_at += qsizetype(size);
        return value;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    bool m_ok = true;
};

template <typename T>
void get(Reader& reader, T& value)
{
    if constexpr (std::is_same_v<T, int>) {
        value = reader.number<qint32>();
    } else if constexpr (std::is_same_v<T, Integer>) {
        value = reader.number<qint16>();
    } else if constexpr (std::is_same_v<T, Currency>) {
        value = Currency::fromRaw(reader.number<qint64>());
    } else if constexpr (std::is_same_v<T, Text> || std::is_same_v<T, SharedText>) {
        value = reader.text(reader.number<quint32>());
    } else if constexpr (IsVector<T>::value) {
        const quint32 count = reader.number<quint32>();
        // Every item takes a byte at least: a count beyond what is left is
        // damage, and no reason to reserve memory.
        if (qsizetype(count) > reader.remaining()) {
            reader.fail();
            return;
        }
        value.resize(count);
        for (auto& item : value) {
            get(reader, item);
            if (!reader.ok())
                return;
        }
    } else {
        std::apply([&reader](auto&... field) { (get(reader, field), ...); }, fieldsOf(value));
    }
}

template <std::size_t... Kind>
std::optional<BookEdit> decodeKind(std::size_t kind, Reader& reader, std::index_sequence<Kind...>)
{
    std::optional<BookEdit> edit;
    const auto decodeAs = [&reader, &edit]<std::size_t Index>() {
        std::variant_alternative_t<Index, BookEdit> value;
        get(reader, value);
        edit = std::move(value);
    };
    ((Kind == kind ? decodeAs.template operator()<Kind>() : void()), ...);
    return edit;
}

} // namespace

QByteArray encodeEdit(const BookEdit& edit)
{
    static_assert(std::variant_size_v<BookEdit> <= 256);
    QByteArray bytes;
    bytes.append(char(edit.index()));
    std::visit([&bytes](const auto& each) { put(bytes, each); }, edit);
    return bytes;
}

std::optional<BookEdit> decodeEdit(QByteArrayView bytes)
{
    Reader reader(bytes);
    const std::size_t kind = reader.number<quint8>();
    if (!reader.ok() || kind >= std::variant_size_v<BookEdit>)
        return std::nullopt;
    std::optional<BookEdit> edit =
        decodeKind(kind, reader, std::make_index_sequence<std::variant_size_v<BookEdit>>());
    if (!reader.ok() || !reader.atEnd())
        return std::nullopt;
    return edit;
}

} // namespace varnet
