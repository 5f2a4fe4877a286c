// varnet-monkey: random use of the running program from a seed (monkey.h).
//
//   varnet-monkey --seed 20250101 --steps 100000 [--cards 6] [--transactions 3000]
//                 [--round-trip-every 200] [--hang-seconds 20] [--log FILE] [--keep]
//
// The run happens in a new folder of its own under the system's temporary
// folder: the program's current directory, HOME and every folder it keeps
// files in (settings, recovery files, caches) point there, and no printer can
// be reached from it. The folder is removed after a clean run and kept after
// a fault, for a look at what the program wrote.

#include "tests/monkey/flightrecorder.h"
#include "tests/monkey/monkey.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

void usage()
{
    std::fprintf(stderr,
                 "usage: varnet-monkey --seed N --steps N [--cards N] [--transactions N]\n"
                 "                     [--round-trip-every N] [--hang-seconds N] [--log FILE]\n"
                 "                     [--keep]\n");
}

std::optional<long long> number(const char* text)
{
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (!end || *end != '\0' || end == text || value < 0)
        return std::nullopt;
    return value;
}

// Qt's warnings of a random run (a mouse event no widget took, a file the
// dialog could not list) are noise beside the faults the monkey reports;
// fatal messages still end the run, through the flight recorder.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg)
        std::abort();
}

bool setEnvironment(const char* name, const QString& value)
{
    return qputenv(name, QFile::encodeName(value));
}

} // namespace

int main(int argc, char* argv[])
{
    varnet::monkey::MonkeyOptions options;
    bool keep = false;
    bool seeded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        std::optional<long long> value;
        if (argument == "--keep") {
            keep = true;
            continue;
        }
        if (argument == "--log" && hasValue) {
            options.logFile = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[++i]));
            continue;
        }
        if (hasValue)
            value = number(argv[i + 1]);
        if (!value) {
            usage();
            return 2;
        }
        ++i;
        if (argument == "--seed") {
            options.seed = static_cast<std::uint64_t>(*value);
            seeded = true;
        } else if (argument == "--steps") {
            options.steps = *value;
        } else if (argument == "--cards" && *value >= 1) {
            options.cards = int(*value);
        } else if (argument == "--transactions") {
            options.transactions = int(*value);
        } else if (argument == "--round-trip-every" && *value >= 1) {
            options.roundTripEvery = int(*value);
        } else if (argument == "--hang-seconds" && *value >= 1) {
            options.hangSeconds = int(*value);
        } else {
            usage();
            return 2;
        }
    }
    if (!seeded) {
        usage();
        return 2;
    }

    // The sandbox, and every place the program keeps files pointed into it,
    // before Qt reads any of them.
    QTemporaryDir sandbox(QDir::temp().filePath(QStringLiteral("varnet-monkey-XXXXXX")));
    if (!sandbox.isValid()) {
        std::fprintf(stderr, "varnet-monkey: no temporary folder: %s\n",
                     qPrintable(sandbox.errorString()));
        return 2;
    }
    sandbox.setAutoRemove(false);
    const QDir folder(sandbox.path());
    for (const char* sub : {"home", "config", "data", "cache", "runtime", "tmp"})
        folder.mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(folder.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString books = folder.filePath(QStringLiteral("home"));
    setEnvironment("HOME", books);
    setEnvironment("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config")));
    setEnvironment("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")));
    setEnvironment("XDG_CACHE_HOME", folder.filePath(QStringLiteral("cache")));
    setEnvironment("XDG_RUNTIME_DIR", folder.filePath(QStringLiteral("runtime")));
    setEnvironment("TMPDIR", folder.filePath(QStringLiteral("tmp")));
    // No print server: a print could reach no printer, whatever was pressed.
    setEnvironment("CUPS_SERVER", folder.filePath(QStringLiteral("no-print-server")));
    qunsetenv("PRINTER");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QDir::setCurrent(books);

    char replay[512];
    std::snprintf(replay, sizeof(replay), "varnet-monkey --seed %llu --cards %d --transactions %d",
                  static_cast<unsigned long long>(options.seed), options.cards,
                  options.transactions);
    varnet::monkey::installFlightRecorder(replay);
    std::fprintf(stderr, "%s --steps %lld (in %s)\n", replay, static_cast<long long>(options.steps),
                 qPrintable(sandbox.path()));

    qInstallMessageHandler(quietMessages);
    // As app/main.cpp sets them: the settings file is found by these names.
    QCoreApplication::setOrganizationName(QStringLiteral("Varnet"));
    QCoreApplication::setApplicationName(QStringLiteral("Varnet"));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    int code = 0;
    {
        varnet::monkey::Monkey monkey(options, books);
        code = monkey.run();
    }
    if (code == 0 && !keep)
        sandbox.remove();
    else
        std::fprintf(stderr, "varnet-monkey: the sandbox is kept: %s\n",
                     qPrintable(sandbox.path()));
    return code;
}
