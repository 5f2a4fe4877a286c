#pragma once

// The changes an open book's records can undergo, as values.
//
// Every change the editing functions of OpenBook make is a BookEdit, which
// OpenBook::apply carries out. apply returns the edit that takes it back:
// applying that one gives the records as they were before, byte for byte as
// a book file stores them, and returns an edit equal to the first. An undo
// history is such pairs; a journal of the edits made since a book file was
// read (encodeEdit, decodeEdit) makes the book again from that file.
//
//   const BookEdit undo = open.apply(AddPayment{payment});
//   const BookEdit redo = open.apply(undo); // the payment is gone; redo == AddPayment{payment}
//
// Some edits are only ever the inverse of another: RemoveAddedCard of
// AddCard, RestoreCard of DeleteCard, RemoveLastRecord of AddRecord,
// RestoreRecord of RemoveRecord, RemoveImportedRows of ImportRows. An edit
// and its inverse have the same name (editName), the name of the command the
// user gave. Positions are 1-based, as in the tables.

#include "book/records/cardbook.h"
#include "book/records/records.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace varnet {

// The account fields of a card, as the account dialog edits them.
struct AccountData {
    Integer CardKind = KindVisa;
    Text AccountNumber;
    Currency CreditLimit;
    Currency InterestRate;
    Integer PaymentDueDay = 0;
    Text MemberSince;
    Text ExpirationDate;

    friend bool operator==(const AccountData&, const AccountData&) = default;
};

// The fields of the institution that issued a card, as the bank dialog edits
// them.
struct InstitutionData {
    Text Institution;
    Text Address;
    Text City;
    Text State;
    Text Zip;
    Text InfoPhone;
    Text LostPhone;

    friend bool operator==(const InstitutionData&, const InstitutionData&) = default;
};

AccountData accountOf(const CardRecord& card);
InstitutionData institutionOf(const CardRecord& card);
// A card with these fields (every field of a card is one of them).
CardRecord cardOf(const AccountData& account, const InstitutionData& institution);
// Gives `card` these fields, keeping the others.
void setAccount(CardRecord& card, const AccountData& account);
void setInstitution(CardRecord& card, const InstitutionData& institution);

// A change of nothing: what apply returns for an edit it refused, because
// it names a card or a position the book does not have.
struct NoEdit {
    friend bool operator==(const NoEdit&, const NoEdit&) = default;
};

// Appends the card, and a balance record of zeros with an empty key while the
// balance table has room (OpenBook::addCard).
struct AddCard {
    CardRecord Card;

    friend bool operator==(const AddCard&, const AddCard&) = default;
};

// Takes back an AddCard: removes the last card, which must be card `Card`,
// and the balance record at `Balance` (0: it added none).
struct RemoveAddedCard {
    int Card = 0;
    int Balance = 0;

    friend bool operator==(const RemoveAddedCard&, const RemoveAddedCard&) = default;
};

// Removes card `Card` with its records and renumbers the later cards' keys
// (OpenBook::deleteCard).
struct DeleteCard {
    int Card = 0;

    friend bool operator==(const DeleteCard&, const DeleteCard&) = default;
};

// A record with the position it has in its table.
template <typename Record>
struct Placed {
    int Position = 0;
    Record Value;

    friend bool operator==(const Placed&, const Placed&) = default;
};

// Takes back a DeleteCard: puts the card back at `Card`, gives the keys of
// every card from there on the number one higher, and puts each record back
// at its position (ascending in each table), as they were before the card
// was deleted.
struct RestoreCard {
    int Card = 0;
    CardRecord Record;
    std::vector<Placed<PaymentRecord>> Payments;
    std::vector<Placed<PurchaseRecord>> Purchases;
    std::vector<Placed<AdvanceRecord>> Advances;
    std::vector<Placed<BalanceRecord>> Balances;

    friend bool operator==(const RestoreCard&, const RestoreCard&) = default;
};

struct SetAccountData {
    int Card = 0;
    AccountData Account;

    friend bool operator==(const SetAccountData&, const SetAccountData&) = default;
};

struct SetInstitutionData {
    int Card = 0;
    InstitutionData Institution;

    friend bool operator==(const SetInstitutionData&, const SetInstitutionData&) = default;
};

// The edits of one payment, purchase or advance.

// Appends the record at the end of its table.
template <typename Record>
struct AddRecord {
    Record Value;

    friend bool operator==(const AddRecord&, const AddRecord&) = default;
};

// Takes back an AddRecord: removes the last record of the table.
template <typename Record>
struct RemoveLastRecord {
    friend bool operator==(const RemoveLastRecord&, const RemoveLastRecord&) = default;
};

template <typename Record>
struct ReplaceRecord {
    int Position = 0;
    Record Value;

    friend bool operator==(const ReplaceRecord&, const ReplaceRecord&) = default;
};

// Removes the record at `Position`; the later ones move up one place.
template <typename Record>
struct RemoveRecord {
    int Position = 0;

    friend bool operator==(const RemoveRecord&, const RemoveRecord&) = default;
};

// Takes back a RemoveRecord: puts the record at `Position` (up to one past
// the last), the later ones moving down one place.
template <typename Record>
struct RestoreRecord {
    int Position = 0;
    Record Value;

    friend bool operator==(const RestoreRecord&, const RestoreRecord&) = default;
};

using AddPayment = AddRecord<PaymentRecord>;
using AddPurchase = AddRecord<PurchaseRecord>;
using AddAdvance = AddRecord<AdvanceRecord>;
using ReplacePayment = ReplaceRecord<PaymentRecord>;
using ReplacePurchase = ReplaceRecord<PurchaseRecord>;
using ReplaceAdvance = ReplaceRecord<AdvanceRecord>;
using RemovePayment = RemoveRecord<PaymentRecord>;
using RemovePurchase = RemoveRecord<PurchaseRecord>;
using RemoveAdvance = RemoveRecord<AdvanceRecord>;

// Sets the interest paid, the balance and the key of the balance record at
// `Position` (OpenBook::setMonthFigures).
struct SetMonthFigures {
    int Position = 0;
    Text Key;
    Currency InterestPaid;
    Currency Balance;

    friend bool operator==(const SetMonthFigures&, const SetMonthFigures&) = default;
};

// The rows an import takes into the book, appended to their tables in order.
// An import of no row is no edit.
struct ImportRows {
    std::vector<PaymentRecord> Payments;
    std::vector<PurchaseRecord> Purchases;
    std::vector<AdvanceRecord> Advances;

    int rowCount() const { return int(Payments.size() + Purchases.size() + Advances.size()); }

    friend bool operator==(const ImportRows&, const ImportRows&) = default;
};

// Takes back an ImportRows: removes the last so many records of each table.
struct RemoveImportedRows {
    int Payments = 0;
    int Purchases = 0;
    int Advances = 0;

    int rowCount() const { return Payments + Purchases + Advances; }

    friend bool operator==(const RemoveImportedRows&, const RemoveImportedRows&) = default;
};

// The encoding (encodeEdit) names each kind by its place in this list: a new
// kind goes at the end, and none is taken out or moved.
using BookEdit = std::variant<
    NoEdit, AddCard, RemoveAddedCard, DeleteCard, RestoreCard, SetAccountData, SetInstitutionData,
    AddRecord<PaymentRecord>, AddRecord<PurchaseRecord>, AddRecord<AdvanceRecord>,
    RemoveLastRecord<PaymentRecord>, RemoveLastRecord<PurchaseRecord>,
    RemoveLastRecord<AdvanceRecord>, ReplaceRecord<PaymentRecord>, ReplaceRecord<PurchaseRecord>,
    ReplaceRecord<AdvanceRecord>, RemoveRecord<PaymentRecord>, RemoveRecord<PurchaseRecord>,
    RemoveRecord<AdvanceRecord>, RestoreRecord<PaymentRecord>, RestoreRecord<PurchaseRecord>,
    RestoreRecord<AdvanceRecord>, SetMonthFigures, ImportRows, RemoveImportedRows>;

// True for NoEdit.
inline bool changesNothing(const BookEdit& edit) { return std::holds_alternative<NoEdit>(edit); }

// The name of the user's command the edit is or takes back, as an Edit menu
// writes it after Undo and Redo: "Add Card", "Delete Card", "Edit Account
// Data", "Edit Bank Data", "Add Payment", "Edit Purchase", "Delete Advance",
// ..., "Interest and Balance", "Import of 12 Rows" ("Import of 1 Row").
// Empty for NoEdit.
QString editName(const BookEdit& edit);

// The edit as bytes, for a journal: its kind's place in BookEdit (one byte),
// then its fields in their order, numbers little-endian (int 4 bytes,
// Integer 2, Currency its 8-byte count of ten-thousandths), a text or a list
// as its length (4 bytes) and its bytes or items.
QByteArray encodeEdit(const BookEdit& edit);
// The edit `bytes` hold as encodeEdit wrote it; nothing when they hold none
// (an unknown kind, cut short, or bytes after the edit).
std::optional<BookEdit> decodeEdit(QByteArrayView bytes);

} // namespace varnet
