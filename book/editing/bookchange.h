#pragma once

// What changed in an open book, as the book tells those who show it.
//
// OpenBook's notifier (OpenBook::notifier) sends a BookChange after each
// edit it applies, after the records the statement window adds on closing
// (addPlaceholders), and when the whole book is replaced or emptied. A view
// of some cards and months redraws when the change concerns them:
//
//   connect(&book.notifier(), &BookNotifier::changed, this,
//           [this](const BookChange& change) { if (change.concerns(m_card)) redraw(); });

#include <QObject>

#include <string>
#include <string_view>
#include <vector>

namespace varnet {

struct BookChange {
    // The tables that changed.
    enum Table : unsigned {
        Cards = 1,
        Payments = 2,
        Purchases = 4,
        Advances = 8,
        Balances = 16,
        AllTables = 31,
    };
    unsigned tables = 0;
    // The card whose data or records changed; 0 when the change may concern
    // any card (records of several cards, or of keys that name none).
    int card = 0;
    // The month keys of the records added, removed or changed, sorted, each
    // once. Empty when the change is not confined to keys: a card's data, a
    // card added, deleted or put back, the whole book.
    std::vector<std::string> keys; // Text, as the records hold them (records.h)
    // Card `card` was deleted or put back: every later card has another
    // number, and the keys of its records with it.
    bool renumbered = false;
    // The book was replaced by another or emptied.
    bool wholeBook = false;

    // True when a view of card `viewCard` (0: of every card) and, when
    // given, of month key `viewKey` may show something else now.
    bool concerns(int viewCard, std::string_view viewKey = {}) const;

    // The change of a book replaced as a whole.
    static BookChange everything();

    friend bool operator==(const BookChange&, const BookChange&) = default;
};

// The open book's voice: it belongs to one OpenBook and sends its changes.
class BookNotifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void changed(const varnet::BookChange& change);
};

} // namespace varnet
