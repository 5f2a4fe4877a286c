#pragma once

#include "book/records/currency.h"

#include <cstdint>
#include <string>

namespace varnet {

// Texts are kept as the bytes of the 8-bit ANSI code page (Windows-1252), exactly
// as they stand in a book file, so that a text that is read and not edited is
// written back byte for byte. Windows convert at their own boundary (ansi.h).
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
    Text AccountNumber;
    Currency InterestRate; // percent
    Integer PaymentDueDay = 0;
    Integer CardKind = 0;
    Text Institution;
    Text Address;
    Text State;
    Text City;
    Text Zip;
    Text InfoPhone;
    Text LostPhone;
    Text MemberSince;
    Text ExpirationDate;

    friend bool operator==(const CardRecord&, const CardRecord&) = default;
};

struct PaymentRecord {
    Currency Amount;
    Text Method;
    Text Place;
    Text Key;
    Text EntryDate; // mm/dd/yy

    friend bool operator==(const PaymentRecord&, const PaymentRecord&) = default;
};

struct PurchaseRecord {
    Currency Amount;
    Text Item;
    Text Place;
    Text Key;
    Text EntryDate;

    friend bool operator==(const PurchaseRecord&, const PurchaseRecord&) = default;
};

struct AdvanceRecord {
    Currency Amount;
    Text Place;
    Text Key;
    Text EntryDate;

    friend bool operator==(const AdvanceRecord&, const AdvanceRecord&) = default;
};

struct BalanceRecord {
    Currency InterestPaid;
    Currency Balance;
    Text Key;

    friend bool operator==(const BalanceRecord&, const BalanceRecord&) = default;
};

} // namespace varnet
