#pragma once

// The Open dialog, and the file-type filters the program writes as one text:
// pairs of a description and a pattern separated by '|', such as
// "Varnet (*.VNT)|*.VNT". Patterns match file names in any letter case
// (book.vnt, BOOK.VNT and Book.Vnt all match *.VNT), on every desktop: the
// dialog is Qt's own, not the desktop's.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

class QWidget;

namespace varnet::platform {

struct FileFilter {
    QString description;  // shown in the dialog: "Varnet (*.VNT)"
    QStringList patterns; // "*.VNT"
};

// Reads "description|pattern|description|pattern...". Several patterns of one
// entry are separated by ';'. A missing pattern matches every file.
QList<FileFilter> parseFileFilter(QStringView filter);

// True when `fileName` (without directory) matches a pattern of any entry.
bool matchesFileFilter(QStringView fileName, QStringView filter);

// Shows the Open dialog (objectName "OpenDialog") modally in `directory` (the
// current directory when empty) and returns the chosen file's full path, or
// nothing when the user cancelled.
std::optional<QString> askOpenFileName(QWidget* parent, QStringView filter,
                                       const QString& directory = {},
                                       const QString& caption = QStringLiteral("Open"));

// Shows the Save dialog (objectName "SaveDialog") modally, proposing
// `suggested` (a file name, or a path), and returns the full path of the file
// to write, or nothing when the user cancelled. A name typed without an
// extension gets `defaultSuffix` ("pdf"); a file that exists is replaced only
// when the user agrees in the dialog.
std::optional<QString> askSaveFileName(QWidget* parent, QStringView filter,
                                       const QString& suggested, const QString& defaultSuffix,
                                       const QString& caption = QStringLiteral("Save As"));

} // namespace varnet::platform
