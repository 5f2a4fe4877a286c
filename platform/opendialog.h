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

// A Save dialog that offers several file types, each its own format.
struct SaveRequest {
    QString name = QStringLiteral("SaveDialog"); // the dialog's objectName
    QString caption = QStringLiteral("Save As");
    QString filter;    // "CSV (*.csv)|*.csv|Tab-separated text (*.tsv)|*.tsv"
    QString suggested; // a path: the folder the dialog opens in and the name it proposes
                       // (none when it ends in '/')
    int type = 0;      // the entry of `filter` chosen at first
};

struct SaveChoice {
    QString path; // full path, ending in the chosen type's extension
    int type = 0; // the entry of the filter chosen
};

// Shows the Save dialog modally and returns the file to write and the type
// chosen for it, or nothing when the user cancelled. The chosen type decides
// the extension, so that a file's name always says what it holds: a name that
// ends in another offered type's extension gets the chosen one's instead (also
// while the user switches types in the dialog), a name with neither gets it
// appended. The dialog does not ask before replacing a file; the caller asks,
// through the program's own messages.
std::optional<SaveChoice> askSaveFile(QWidget* parent, const SaveRequest& request);

// The extension (".csv") of a filter entry's first pattern "*.csv", empty for
// a pattern of another form.
QString extensionOf(const FileFilter& entry);

// `fileName` with the extension of `types[type]`: another type's extension is
// replaced, none is appended, the type's own (in any letter case) is kept.
QString withExtension(const QString& fileName, const QList<FileFilter>& types, int type);

} // namespace varnet::platform
