// varnet-savecrash: the program's save, and what a later start makes of what
// a killed one left, for scripts/save-crash.sh, which kills it (kill -9)
// while it saves.
//
//   varnet-savecrash save BOOK FROM DATA
//       saves the records of the book file FROM to BOOK as the program's
//       Save does (in place where BOOK's folder takes no new file), with
//       DATA as the recovery folder; prints "saving" just before the save
//       and "saved MS" (its milliseconds) after it
//   varnet-savecrash check BOOK OLD NEW DATA
//       prints what a start finds: "offered" (the recovery of BOOK in DATA,
//       which holds NEW's book), "new" or "old" (BOOK holds that file's
//       bytes), or "lost"; then, once BOOK was opened as the program opens
//       it, the files of its folder other than the book and its backup
//       ("left NAME"). Exit status 0 unless lost or left.
//   varnet-savecrash loop BOOK A B DATA COUNT
//       COUNT saves, from A and B in turn

#include "book/editing/openbook.h"
#include "book/editing/recovery.h"
#include "book/file/bookio.h"
#include "tests/support/filebytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace varnet;

namespace {

using varnet::testfiles::contents;

// Saves FROM's records to `book`; false (with the reason) when the save fails.
bool save(const QString& book, const QString& from, const QString& data, bool tell)
{
    const Result<CardBook> records = readCardBook(from);
    if (!records) {
        std::fprintf(stderr, "varnet-savecrash: %s\n", qPrintable(records.error()));
        return false;
    }
    std::optional<FileStamp> stamp;
    if (const Result<FileStamp> now = stampOfFile(book))
        stamp = now.value();
    OpenBook open = OpenBook::withUnsavedChanges(records.value(),
                                                 encodeBookPath(QFileInfo(book).absoluteFilePath()),
                                                 encodeBookPath(QFileInfo(book).fileName()), stamp);
    Recovery recovery(data);
    if (tell) {
        std::puts("saving");
        std::fflush(stdout);
    }
    QElapsedTimer timer;
    timer.start();
    const SaveReport saved = saveBookFile(open, &recovery);
    if (!saved.ok()) {
        std::fprintf(stderr, "varnet-savecrash: %s\n", qPrintable(saved.error()));
        return false;
    }
    if (tell)
        std::printf("saved %lld\n", static_cast<long long>(timer.elapsed()));
    return true;
}

int check(const QString& book, const QString& oldFile, const QString& newFile, const QString& data)
{
    const QString bookPath = QFileInfo(book).absoluteFilePath();
    int status = 0;
    const std::optional<RecoveryFile> pending = pendingRecoveryOf(data, encodeBookPath(bookPath));
    if (pending) {
        Recovery next(data);
        const Result<OpenBook> restored = next.restore(*pending);
        const Result<CardBook> expected = readCardBook(newFile);
        const bool whole = restored && expected && restored.value().book() == expected.value();
        std::puts(whole ? "offered" : "lost (a recovery that is not the new book)");
        status = whole ? 0 : 1;
        next.discard();
    } else {
        const QByteArray found = contents(book);
        if (found == contents(newFile)) {
            std::puts("new");
        } else if (found == contents(oldFile)) {
            std::puts("old");
        } else {
            std::puts("lost");
            status = 1;
        }
    }
    // The program's open removes what the killed save left beside the book.
    [[maybe_unused]] const Result<OpenBook> opened = loadBookFile(book);
    const QString name = QFileInfo(book).fileName();
    for (const QString& entry :
         QFileInfo(book).dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry != name && entry != name + QStringLiteral(".bak")) {
            std::printf("left %s\n", qPrintable(entry));
            status = 1;
        }
    }
    return status;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args[0] == QStringLiteral("save"))
        return save(args[1], args[2], args[3], true) ? 0 : 1;
    if (args.size() == 5 && args[0] == QStringLiteral("check"))
        return check(args[1], args[2], args[3], args[4]);
    if (args.size() == 6 && args[0] == QStringLiteral("loop")) {
        const int count = args[5].toInt();
        for (int i = 0; i < count; ++i) {
            if (!save(args[1], i % 2 == 0 ? args[2] : args[3], args[4], false))
                return 1;
        }
        return 0;
    }
    std::fputs("usage: varnet-savecrash save BOOK FROM DATA | check BOOK OLD NEW DATA | loop BOOK "
               "A B DATA COUNT\n",
               stderr);
    return 64;
}
