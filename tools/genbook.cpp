// varnet-genbook: writes a made-up card book, for benchmarks, tests and demos.
//
//   varnet-genbook OUT.VNT --cards N --years Y --transactions T [--seed S] [--first-year YYYY]
//
// The book covers Y years from January of the first year; without --first-year
// it ends with this year, so that the program's year lists show it.

#include "book/file/bookfile.h"
#include "book/file/bookio.h"
#include "tools/samplebook.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>

#include <cstdio>
#include <limits>
#include <optional>

namespace {

// The value of a whole-number option within [low, high], or nothing (with a
// message) when it is not one.
std::optional<long long> numberOption(const QCommandLineParser& parser, const QString& name,
                                      long long low, long long high)
{
    bool ok = false;
    const long long value = parser.value(name).toLongLong(&ok);
    if (!ok || value < low || value > high) {
        std::fprintf(stderr, "varnet-genbook: --%s must be a whole number from %lld to %lld\n",
                     qPrintable(name), low, high);
        return std::nullopt;
    }
    return value;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("varnet-genbook"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a made-up card book."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("OUT.VNT"),
                                 QStringLiteral("The book file to write."));
    const QString cards = QStringLiteral("cards");
    const QString years = QStringLiteral("years");
    const QString transactions = QStringLiteral("transactions");
    const QString seed = QStringLiteral("seed");
    const QString firstYear = QStringLiteral("first-year");
    parser.addOptions({
        {cards, QStringLiteral("Number of cards."), QStringLiteral("N"), QStringLiteral("5")},
        {years, QStringLiteral("Number of years."), QStringLiteral("Y"), QStringLiteral("1")},
        {transactions, QStringLiteral("Number of payments, purchases and advances."),
         QStringLiteral("T"), QStringLiteral("500")},
        {seed, QStringLiteral("Seed of the made-up data."), QStringLiteral("S"),
         QStringLiteral("1")},
        {firstYear, QStringLiteral("First year of the book (default: the book ends this year)."),
         QStringLiteral("YYYY")},
    });
    parser.process(app);

    const QStringList out = parser.positionalArguments();
    if (out.size() != 1) {
        std::fprintf(stderr, "varnet-genbook: name one book file to write (--help for usage)\n");
        return 2;
    }
    constexpr long long maxInt = std::numeric_limits<int>::max();
    const auto cardCount = numberOption(parser, cards, 0, 9999);
    const auto yearCount = numberOption(parser, years, 0, 100);
    const auto transactionCount = numberOption(parser, transactions, 0, maxInt);
    const auto seedValue = numberOption(parser, seed, 0, std::numeric_limits<long long>::max());
    if (!cardCount || !yearCount || !transactionCount || !seedValue)
        return 2;
    long long start = QDate::currentDate().year() - *yearCount + 1;
    if (parser.isSet(firstYear)) {
        const auto given = numberOption(parser, firstYear, 1000, 9999);
        if (!given)
            return 2;
        start = *given;
    }

    const varnet::CardBook book =
        varnet::generateSampleBook(static_cast<int>(*cardCount), static_cast<int>(*yearCount),
                                   static_cast<int>(*transactionCount),
                                   static_cast<std::uint64_t>(*seedValue), static_cast<int>(start));
    if (varnet::Status saved = varnet::saveCardBook(book, out.front()); !saved) {
        std::fprintf(stderr, "varnet-genbook: %s\n", qPrintable(saved.error()));
        return 1;
    }
    return 0;
}
