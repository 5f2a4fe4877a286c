#include "bench/mainwindow.h"

#include "book/file/bookfile.h"
#include "tools/samplebook.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

#include <cstdlib>

namespace varnet::bench {

MainWindow::MainWindow(int cards, int transactions)
    : path(dir.filePath(QStringLiteral("BENCH.VNT")))
    , sample(generateSampleBook(cards, 5, transactions, 1, Today.year() - 4))
{
    if (!saveCardBook(sample, path))
        std::abort();
    // The book opened goes to the recent books: in the folder's settings,
    // not the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    // So do the recovery files and journals: the disk they are synced to is
    // the folder's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    messenger = std::make_unique<forms::Messenger>();
    form = std::make_unique<forms::MainForm>(book, *messenger, path, [] { return Today; });
    form->showModeless();
    form->openCommandLineBook();
    QCoreApplication::processEvents();
    if (book.cardCount() != cards)
        std::abort();
}

} // namespace varnet::bench
