#pragma once

// The main window of a benchmark: a sample book saved in a temporary folder
// and opened as the program opens a book named on its command line, with the
// window shown on a fixed "today". Aborts when the book did not open, so that
// a benchmark never times an empty window.
//
//   varnet::bench::MainWindow w(10, 100000);
//   w.form->findChild<QAction*>(u"NewItem"_s)->trigger();

#include "book/editing/openbook.h"
#include "book/records/cardbook.h"
#include "forms/main/mainform.h"
#include "forms/messages/messenger.h"

#include <QDate>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace varnet::bench {

inline const QDate Today(2026, 6, 15);

struct MainWindow {
    // `cards` cards over five years up to Today's, with `transactions`
    // payments, purchases and advances in all.
    MainWindow(int cards, int transactions);

    QTemporaryDir dir;
    QString path;    // the book file
    CardBook sample; // the book as saved there
    OpenBook book;
    std::unique_ptr<forms::Messenger> messenger;
    std::unique_ptr<forms::MainForm> form;
};

} // namespace varnet::bench
