/*
 * Fills a card book with invented but plausible data from one seeded generator, and can then add
 * records with awkward keys and amounts. The generator is passed by reference through the helpers,
 * so each draw advances the same state and decides what the later ones return. Cards are made
 * first because the balances need their credit limits and the payments, purchases and advances
 * need a card number to point at. Those records are tied to a card and month only by the text key
 * from monthKey. The awkward records take no random draws and are appended to whatever the book
 * already holds.
 */
#include "samplebook.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace varnet {

namespace {

// splitmix64: small, fast and the same everywhere (the standard distributions
// are not).
class Random {
public:
    explicit Random(std::uint64_t seed)
        : m_state(seed)
    {}

    // Advances the state by a fixed odd step, then mixes a copy of it, so the mixing never feeds
    // back into the state. The arithmetic relies on unsigned wraparound.
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 .. n - 1
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // from .. to, both included
    int between(int from, int to) { return from + below(to - from + 1); }
    // The pool size N is the divisor in below, so a pool must not be empty, and adding, removing
    // or reordering entries changes the text a given seed produces. The result refers to the
    // pool's own element.
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& pool)
    {
        return pool[static_cast<std::size_t>(below(static_cast<int>(N)))];
    }

private:
    std::uint64_t m_state;
};

// Every institution, shop, place and town is made up, so that screenshots and
// examples show no real business; the card kinds are the program's own.
constexpr std::array<std::string_view, 24> PurchasePlaces = {
    "Harbor Grocers",     "Milbrook Outfitters", "Quillon & Page",     "Copperleaf Cafe",
    "Tidewell Pharmacy",  "Brightside Hardware", "Orrin's Market",     "Pinecrest Fuel",
    "Juniper Toy Barn",   "Orchard Lane Deli",   "Bluefern Garden",    "Stonebridge Shoes",
    "Maple & Rye Bakery", "Brambleway Travel",   "Cobalt Electronics", "Redwing Records",
    "Foxglove Florist",   "Hollis & Grey",       "Silverbell Diner",   "Ashgrove Cinema",
    "Kettle Creek Inn",   "Wrenfield Optics",    "Marigold Market",    "Thornbury Tailors"};

constexpr std::array<std::string_view, 20> Items = {
    "Groceries",      "Gasoline",        "Dress shoes",    "Birthday present",
    "Garden tools",   "Paperback books", "Compact discs",  "Office supplies",
    "Winter jacket",  "Prescription",    "Television set", "Dinner for two",
    "Car battery",    "Airline tickets", "Hotel stay",     "Kitchen towels",
    "Vacuum cleaner", "Printer paper",   "Movie tickets",  "Paint and brushes"};

constexpr std::array<std::string_view, 8> Methods = {
    "Money order",   "Cash at branch",  "Electronic transfer", "Cashier's check",
    "Phone payment", "Automatic debit", "Mail-in check",       "Personal check"};

constexpr std::array<std::string_view, 10> PaymentPlaces = {
    "Mailed to bank",    "Branch office",   "By telephone",   "Night deposit box",
    "Marrowick Savings", "Tessaline Trust", "Orrinford Bank", "Main Post Office",
    "Payment center",    "Drive-up window"};

constexpr std::array<std::string_view, 8> AdvancePlaces = {
    "ATM 5th & Market", "Marrowick Savings", "Tessaline Trust", "Airport ATM",
    "Casino cashier",   "Orrinford Bank",    "Teller window",   "Grocery ATM"};

constexpr std::array<std::string_view, 10> Institutions = {
    "Marrowick Savings", "Tessaline Trust", "Orrinford National",  "Wendlecott Bank",
    "Caddering Mutual",  "Hollis & Grey",   "Milbrook Outfitters", "Quillon & Page",
    "Brisbury Finance",  "Elmstead Federal"};

constexpr std::array<std::string_view, 8> Streets = {
    "Market Street", "Main Street", "Oak Avenue",       "Commerce Drive",
    "Park Place",    "Elm Street",  "Lake Shore Drive", "Broadway"};

// City and state are picked as one entry so that they always belong together.
struct Town {
    std::string_view City;
    std::string_view State;
};
constexpr std::array<Town, 8> Towns = {{{"Elderwick", "CA"},
                                        {"Port Hallam", "SD"},
                                        {"Brisley Falls", "DE"},
                                        {"Quarrenby", "AZ"},
                                        {"Tessford", "OH"},
                                        {"Larrowby", "GA"},
                                        {"New Caddering", "IL"},
                                        {"Ormsway", "NE"}}};

// Appends a non-negative value with at least `width` digits: 7 with width 2 gives "07", while 123
// with width 2 stays "123", since the width pads but never cuts. A negative value would yield
// characters below '0'.
void appendDigits(Text& out, long long value, int width)
{
    std::array<char, 24> digits{};
    int n = 0;
    // Digits come out lowest first and are written back in reverse below. Testing after the first
    // pass lets 0 produce one digit instead of none.
    do {
        digits[static_cast<std::size_t>(n++)] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = n; i < width; ++i)
        out.push_back('0');
    while (n > 0)
        out.push_back(digits[static_cast<std::size_t>(--n)]);
}

// Builds text digit by digit rather than from a number, so leading zeros survive, as a zip such as
// "00421" needs.
Text randomDigits(Random& random, int count)
{
    Text text;
    for (int i = 0; i < count; ++i)
        text.push_back(static_cast<char>('0' + random.below(10)));
    return text;
}

// "mm/dd/yy"
Text entryDate(int month, int day, int year)
{
    Text date;
    date.reserve(8);
    appendDigits(date, month, 2);
    date.push_back('/');
    appendDigits(date, day, 2);
    date.push_back('/');
    appendDigits(date, year % 100, 2);
    return date;
}

// "mm/yy", as a member-since or expiration date is typed
Text monthOfYear(int month, int year)
{
    Text date;
    appendDigits(date, month, 2);
    date.push_back('/');
    appendDigits(date, year % 100, 2);
    return date;
}

Text phone(Random& random)
{
    Text text = "(800) 555-";
    text += randomDigits(random, 4);
    return text;
}

// Picks a whole number of cents, both ends included. Currency's raw value counts ten-thousandths,
// so 2000 cents becomes raw 200000, which is 20.00. The value is widened before the multiplication
// to keep it from overflowing int.
Currency cents(Random& random, int fromCents, int toCents)
{
    return Currency::fromRaw(static_cast<std::int64_t>(random.between(fromCents, toCents)) * 100);
}

CardRecord makeCard(Random& random, int firstYear)
{
    CardRecord card;
    card.CardKind = static_cast<Integer>(random.below(5));
    // Limits are multiples of 500, from 500 to 15000; the balances are later bounded by them.
    card.CreditLimit = Currency::fromUnits(500 * random.between(1, 30));
    card.InterestRate = Currency::fromRaw(1000 * random.between(99, 219)); // 9.9% .. 21.9%
    // Stops at 28 so that the day exists in every month.
    card.PaymentDueDay = static_cast<Integer>(random.between(1, 28));
    // This kind gets 15 digits grouped 4-6-5 and beginning with 3; the others get four groups of
    // four.
    if (card.CardKind == KindAmericanExpress)
        card.AccountNumber = "3" + randomDigits(random, 3) + " " + randomDigits(random, 6) + " " +
                             randomDigits(random, 5);
    else
        card.AccountNumber = randomDigits(random, 4) + " " + randomDigits(random, 4) + " " +
                             randomDigits(random, 4) + " " + randomDigits(random, 4);
    card.Institution = Text(random.pick(Institutions));
    card.Address = std::to_string(random.between(10, 9999)) + " " + Text(random.pick(Streets));
    const Town& town = random.pick(Towns);
    card.City = Text(town.City);
    card.State = Text(town.State);
    card.Zip = randomDigits(random, 5);
    card.InfoPhone = phone(random);
    card.LostPhone = phone(random);
    // Membership starts one to ten years before the book's first year, and expiration falls one to
    // four years after it, so a longer book can run past a card's expiration.
    card.MemberSince = monthOfYear(random.between(1, 12), firstYear - random.between(1, 10));
    card.ExpirationDate = monthOfYear(random.between(1, 12), firstYear + random.between(1, 4));
    return card;
}

} // namespace

CardBook generateSampleBook(int cards, int years, int transactions, std::uint64_t seed,
                            int firstYear)
{
    Random random(seed);
    CardBook book;
    book.Cards.reserve(cards);
    // All cards are drawn before any balance, and all balances before any transaction, so changing
    // only `transactions` leaves the cards and balances of a seed unchanged.
    for (int i = 0; i < cards; ++i)
        book.Cards.append(makeCard(random, firstYear));

    const int months = years * 12;
    // Without cards or months there is nothing to key a record to, and the draw of a card number
    // below would divide by zero when `cards` is 0. The cards made so far are still returned.
    if (cards <= 0 || months <= 0)
        return book;

    book.Balances.reserve(cards * months);
    for (int m = 0; m < months; ++m)
        for (int card = 1; card <= cards; ++card) {
            BalanceRecord& balance = book.Balances.append();
            balance.Key = monthKey(firstYear + m / 12, card, m % 12 + 1);
            balance.InterestPaid = cents(random, 0, 5000);
            // A statement balance within the card's limit, as most are.
            const auto limitCents = static_cast<int>(book.Cards.at(card).CreditLimit.raw() / 100);
            // The upper bound is nine tenths of the limit, but at most 5000.00. A limit of 500 is
            // 50000 cents and allows up to 450.00; a limit of 6000 would allow 5400.00 and is held
            // to 5000.00.
            balance.Balance = cents(random, 0, std::min(500000, limitCents * 9 / 10));
        }

    for (int i = 0; i < transactions; ++i) {
        // Spreads the transactions evenly by index, so months never go backwards: 5 transactions
        // over 12 months land in months 0, 2, 4, 7 and 9. The product is taken in long long
        // because it can exceed int.
        const auto m = static_cast<int>(static_cast<long long>(i) * months / transactions);
        const int year = firstYear + m / 12;
        const int month = m % 12 + 1;
        Text key = monthKey(year, random.between(1, cards), month);
        Text date = entryDate(month, random.between(1, 28), year);
        // Values 0 to 24 make a payment, 25 to 84 a purchase and 85 to 99 an advance. Key and date
        // are drawn beforehand for all three, and just one branch moves them into its record.
        const int kind = random.below(100);
        if (kind < 25) {
            PaymentRecord& payment = book.Payments.append();
            payment.Amount = cents(random, 2000, 80000);
            payment.Method = Text(random.pick(Methods));
            payment.Place = Text(random.pick(PaymentPlaces));
            payment.Key = std::move(key);
            payment.EntryDate = std::move(date);
        } else if (kind < 85) {
            PurchaseRecord& purchase = book.Purchases.append();
            purchase.Amount = cents(random, 100, 40000);
            purchase.Item = Text(random.pick(Items));
            purchase.Place = Text(random.pick(PurchasePlaces));
            purchase.Key = std::move(key);
            purchase.EntryDate = std::move(date);
        } else {
            AdvanceRecord& advance = book.Advances.append();
            // Advances are multiples of 20, from 20 to 500.
            advance.Amount = Currency::fromUnits(20 * random.between(1, 25));
            advance.Place = Text(random.pick(AdvancePlaces));
            advance.Key = std::move(key);
            advance.EntryDate = std::move(date);
        }
    }
    return book;
}

std::vector<Text> oddKeys(int year)
{
    const Text y = std::to_string(year);
    // Apart from the empty key and the one of high bytes, each is a variation on the year followed
    // by "00103". '/' and ':' are the neighbours of the digit range, which catch a range check
    // that is off by one.
    return {"",
            y + "x0103",
            y + ":0103",
            y + "0/103",
            "0" + y + "00103",
            y + "00103 ",
            "\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9",
            y + "0010301234567890"};
}

// Call this after the book has its regular balances: the extra March balance is a duplicate only
// if card 1 already has one for that month.
OddRecords addOddRecords(CardBook& book, int year)
{
    OddRecords keys;
    keys.March = monthKey(year, 1, 3);
    // Taken from the current card count, so cards added to the book later could make this key
    // valid.
    keys.MissingCard = monthKey(year, book.Cards.count() + 1, 3);
    keys.Odd = oddKeys(year);
    const Text date = entryDate(3, 1, year);

    book.Balances.append({Currency::fromUnits(99), Currency::fromUnits(99), keys.March});
    // Raw -12345 is -1.2345, and raw 10049 in the next record is 1.0049, so both amounts carry
    // fractions of a cent.
    book.Advances.append({Currency::fromRaw(-12345), "Back", keys.March, entryDate(3, 2, year)});
    book.Payments.append({Currency::fromRaw(10049), "Cash", "Bank", keys.March, date});
    book.Payments.append({Currency::fromUnits(5), "Cash", "Bank", keys.MissingCard, date});
    // These records have ordinary amounts and, for the purchases, a valid date, so the key is the
    // only unusual thing about them.
    for (const Text& key : keys.Odd) {
        book.Purchases.append({Currency::fromUnits(7), "Odd", "Key", key, date});
        book.Balances.append({Currency::fromUnits(1), Currency::fromUnits(2), key});
    }
    return keys;
}

} // namespace varnet
