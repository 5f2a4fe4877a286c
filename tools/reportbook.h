#pragma once

// The part of a book file that one report needs, read in one pass.
//
// A report shows a handful of month keys, yet a book file may hold a million
// transactions, and a whole CardBook of them takes about three times the
// file's size. ReadReportBook walks every entry of the file by the same rules
// as the book reader (bookfile.h: little-endian numbers, tags 0, 2 and 3, no
// negative counts or lengths, nothing may end early), so it refuses exactly the
// files that reader refuses; but of the records it keeps only those whose keys
// the report asks for. It keeps them whole, in table order, or folded into one
// record per key and kind (the sum of the amounts, in table order, and the
// first balance record), which gives the overview and the yearly table the same
// figures as the whole book.

#include "book/cardbook.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace varnet {

enum class KeptRecords {
    Whole,  // every record with a wanted key
    Folded, // per wanted key one payment, purchase and advance holding the sum, and the first balance record
};

// Called once the cards are read: the keys whose records the report needs.
using WantedKeys = std::function<std::vector<Text>(const Table<CardRecord>& cards)>;

// All cards, and the records of the wanted keys; nothing when the bytes are not
// a readable book file.
std::optional<CardBook> ReadReportBook(QByteArrayView bytes, const WantedKeys& wanted, KeptRecords kept);
std::optional<CardBook> ReadReportBookFile(const QString& path, const WantedKeys& wanted, KeptRecords kept);

} // namespace varnet
