#pragma once

#include "book/records/currency.h"
#include "book/records/sharedtext.h"

#include <cstdint>
#include <string>

namespace varnet {

// Texts are kept as the bytes of the 8-bit ANSI code page (Windows-1252), exactly
// as they stand in a book file, so that a text that is read and not edited is
// written back byte for byte. Windows convert at their own boundary (ansi.h).
// A record holds each of its texts as a SharedText, one copy of the bytes
// for all the records that hold them.
using Text = std::string;

// A 16-bit Integer of the book.
using Integer = std::int16_t;

enum CardKindCode : Integer {
    KindVisa = 0,
    KindMasterCard = 1,
    KindDiscover = 2,
    KindAmericanExpress = 3,
    KindStore = 4,
};

struct CardRecord {
    Currency CreditLimit;
    SharedText AccountNumber;
    Currency InterestRate; // percent
    Integer PaymentDueDay = 0;
    Integer CardKind = 0;
    SharedText Institution;
    SharedText Address;
    SharedText State;
    SharedText City;
    SharedText Zip;
    SharedText InfoPhone;
    SharedText LostPhone;
    SharedText MemberSince;
    SharedText ExpirationDate;

    friend bool operator==(const CardRecord&, const CardRecord&) = default;
};

struct PaymentRecord {
    Currency Amount;
    SharedText Method;
    SharedText Place;
    SharedText Key;
    SharedText EntryDate; // mm/dd/yy

    friend bool operator==(const PaymentRecord&, const PaymentRecord&) = default;
};

struct PurchaseRecord {
    Currency Amount;
    SharedText Item;
    SharedText Place;
    SharedText Key;
    SharedText EntryDate;

    friend bool operator==(const PurchaseRecord&, const PurchaseRecord&) = default;
};

struct AdvanceRecord {
    Currency Amount;
    SharedText Place;
    SharedText Key;
    SharedText EntryDate;

    friend bool operator==(const AdvanceRecord&, const AdvanceRecord&) = default;
};

struct BalanceRecord {
    Currency InterestPaid;
    Currency Balance;
    SharedText Key;

    friend bool operator==(const BalanceRecord&, const BalanceRecord&) = default;
};

} // namespace varnet
