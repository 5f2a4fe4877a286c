#include "bench/mainwindow.h"

#include "book/file/bookfile.h"
#include "tools/samplebook.h"

#include <QCoreApplication>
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
    messenger = std::make_unique<forms::Messenger>();
    form = std::make_unique<forms::MainForm>(book, *messenger, path, [] { return Today; });
    form->showModeless();
    form->openCommandLineBook();
    QCoreApplication::processEvents();
    if (book.cardCount() != cards)
        std::abort();
}

} // namespace varnet::bench
