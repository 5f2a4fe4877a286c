#include "platform/opendialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>

namespace varnet::platform {

QList<FileFilter> parseFileFilter(QStringView filter)
{
    QList<FileFilter> filters;
    // Even parts are descriptions and odd ones patterns. An empty text still splits into one empty
    // part, so the result holds at least one entry, which askSaveFile relies on.
    const QList<QStringView> parts = filter.split(u'|');
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        FileFilter entry;
        entry.description = parts[i].trimmed().toString();
        if (i + 1 < parts.size()) {
            for (QStringView pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
                if (!pattern.trimmed().isEmpty())
                    entry.patterns.append(pattern.trimmed().toString());
            }
        }
        // This must come before the description is filled in, which borrows the patterns:
        // "|*.csv;*.txt" is described as "*.csv *.txt", an empty entry as "*".
        if (entry.patterns.isEmpty())
            entry.patterns.append(QStringLiteral("*"));
        if (entry.description.isEmpty())
            entry.description = entry.patterns.join(u' ');
        filters.append(entry);
    }
    return filters;
}

bool matchesFileFilter(QStringView fileName, QStringView filter)
{
    for (const FileFilter& entry : parseFileFilter(filter)) {
        for (const QString& pattern : entry.patterns) {
            // The converted expression is anchored, so the whole name has to match: *.VNT accepts
            // book.vnt but not book.vnt.bak.
            const QRegularExpression expression(
                QRegularExpression::wildcardToRegularExpression(pattern),
                QRegularExpression::CaseInsensitiveOption);
            if (expression.match(fileName.toString()).hasMatch())
                return true;
        }
    }
    return false;
}

namespace {

// The name filter QFileDialog shows: the description, with the patterns in
// brackets unless it shows them already.
QString qtNameFilter(const FileFilter& entry)
{
    const QString patterns = entry.patterns.join(u' ');
    // Qt reads the patterns from the brackets, so they must be there: "CSV" with *.csv becomes
    // "CSV (*.csv)".
    if (entry.description.contains(u'(' + patterns + u')'))
        return entry.description;
    return entry.description + QStringLiteral(" (") + patterns + u')';
}

} // namespace

std::optional<QString> askOpenFileName(QWidget* parent, QStringView filter,
                                       const QString& directory, const QString& caption)
{
    QFileDialog dialog(parent, caption, directory.isEmpty() ? QDir::currentPath() : directory);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    // Qt's own dialog matches patterns in any letter case; the desktops'
    // dialogs do not all do so.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList nameFilters;
    for (const FileFilter& entry : parseFileFilter(filter))
        nameFilters.append(qtNameFilter(entry));
    dialog.setNameFilters(nameFilters);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::cleanPath(QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath());
}

QString extensionOf(const FileFilter& entry)
{
    if (entry.patterns.isEmpty())
        return {};
    const QString& pattern = entry.patterns.constFirst();
    // The search for a second star starts after the leading one. "*.tar.gz" gives ".tar.gz", while
    // "*", "*." and "*.*" give nothing.
    if (!pattern.startsWith(QStringLiteral("*.")) || pattern.size() < 3 ||
        pattern.indexOf(u'*', 1) >= 0 || pattern.contains(u'?'))
        return {};
    return pattern.mid(1);
}

QString withExtension(const QString& fileName, const QList<FileFilter>& types, int type)
{
    // Also takes the -1 that indexOf returns for an unknown filter, leaving the name as it is.
    if (type < 0 || type >= types.size())
        return fileName;
    const QString wanted = extensionOf(types[type]);
    if (wanted.isEmpty() || fileName.endsWith(wanted, Qt::CaseInsensitive))
        return fileName;
    // With .tsv wanted, "book.csv" becomes "book.tsv" and "book.2026" becomes "book.2026.tsv". A
    // name that is nothing but an extension is not emptied: ".csv" becomes ".csv.tsv".
    for (const FileFilter& other : types) {
        const QString extension = extensionOf(other);
        if (!extension.isEmpty() && fileName.size() > extension.size() &&
            fileName.endsWith(extension, Qt::CaseInsensitive))
            return fileName.left(fileName.size() - extension.size()) + wanted;
    }
    return fileName + wanted;
}

std::optional<SaveChoice> askSaveFile(QWidget* parent, const SaveRequest& request)
{
    const QList<FileFilter> types = parseFileFilter(request.filter);
    const int firstType = std::clamp(request.type, 0, int(types.size()) - 1);
    const QFileInfo proposed(QDir::current(), request.suggested);
    QFileDialog dialog(parent, request.caption, proposed.absolutePath());
    dialog.setObjectName(request.name);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList nameFilters;
    for (const FileFilter& entry : types)
        nameFilters.append(qtNameFilter(entry));
    dialog.setNameFilters(nameFilters);
    if (firstType >= 0)
        dialog.selectNameFilter(nameFilters[firstType]);
    // A suggestion that ends in a folder ("/home/ann/") proposes no name.
    if (!proposed.fileName().isEmpty())
        dialog.selectFile(withExtension(proposed.fileName(), types, firstType));

    // Another type puts its extension on the name typed so far.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, &types, &nameFilters](const QString& filter) {
                         auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                         const int type = int(nameFilters.indexOf(filter));
                         if (name && !name->text().trimmed().isEmpty())
                             name->setText(withExtension(name->text(), types, type));
                     });

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const int type = std::max(0, int(nameFilters.indexOf(dialog.selectedNameFilter())));
    const QFileInfo chosen(dialog.selectedFiles().constFirst());
    const QString path =
        QDir(chosen.absolutePath()).filePath(withExtension(chosen.fileName(), types, type));
    return SaveChoice{QDir::cleanPath(path), type};
}

} // namespace varnet::platform
