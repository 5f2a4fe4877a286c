// Checks the program's help as it is built, so that a broken help fails the
// build instead of the user:
//
//   varnet-helpcheck PROJECT.qhp COLLECTION.qhc [SHOWN-AS]
//
// SHOWN-AS names the project in the messages (the build checks a copy of it).
// From the help project: every file it lists exists; every topic that its
// contents tree and its keyword index name is one of those files; every link
// and picture of a topic leads to one of them, anchors included; every topic
// in the project's folder is listed and has a place in the contents; the
// keyword identifiers the program opens (contents, context-N) are there. From
// the built collection: it opens, and every topic of the contents and the
// index can be read from it, as the program's help window reads it.
//
// Prints each fault on a line of its own and exits with 1 when there is one.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEngineCore>
#include <QHelpLink>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

// The identifiers the program looks its topics up by (forms/helpform.cpp).
const QStringList RequiredIdentifiers = {QStringLiteral("contents"), QStringLiteral("context-17"),
                                         QStringLiteral("context-18"),
                                         QStringLiteral("context-19")};

struct Reference {
    QString what; // "the contents entry "..."" or "the keyword "...""
    QString ref;  // file, maybe with #anchor
};

struct Project {
    QString nameSpace;
    QString virtualFolder;
    QStringList files;
    QList<Reference> contents;
    QList<Reference> keywords;
    QMap<QString, QString> identifiers; // id -> ref
};

QStringList g_faults;

void fault(const QString& text) { g_faults.append(text); }

bool readProject(const QString& projectFile, const QString& path, Project& project)
{
    QFile file(projectFile);
    if (!file.open(QIODevice::ReadOnly)) {
        fault(QStringLiteral("%1: cannot be read (%2)").arg(path, file.errorString()));
        return false;
    }
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        const QXmlStreamAttributes attributes = xml.attributes();
        if (name == u"namespace") {
            project.nameSpace = xml.readElementText().trimmed();
        } else if (name == u"virtualFolder") {
            project.virtualFolder = xml.readElementText().trimmed();
        } else if (name == u"file") {
            project.files.append(xml.readElementText().trimmed());
        } else if (name == u"section") {
            project.contents.append({QStringLiteral("the contents entry \"%1\"")
                                         .arg(attributes.value(QLatin1StringView("title"))),
                                     attributes.value(QLatin1StringView("ref")).toString()});
        } else if (name == u"keyword") {
            const QString ref = attributes.value(QLatin1StringView("ref")).toString();
            project.keywords.append({QStringLiteral("the keyword \"%1\"")
                                         .arg(attributes.value(QLatin1StringView("name"))),
                                     ref});
            if (attributes.hasAttribute(QLatin1StringView("id")))
                project.identifiers.insert(attributes.value(QLatin1StringView("id")).toString(),
                                           ref);
        }
    }
    if (xml.hasError()) {
        fault(QStringLiteral("%1:%2: %3").arg(path).arg(xml.lineNumber()).arg(xml.errorString()));
        return false;
    }
    if (project.nameSpace.isEmpty() || project.virtualFolder.isEmpty())
        fault(QStringLiteral("%1: names no namespace or virtual folder").arg(path));
    return true;
}

QString withoutAnchor(const QString& ref) { return ref.section(QLatin1Char('#'), 0, 0); }
QString anchorOf(const QString& ref) { return ref.section(QLatin1Char('#'), 1); }

// The anchors (id and name attributes) of a topic.
QSet<QString> anchorsOf(const QByteArray& html)
{
    static const QRegularExpression anchor(QStringLiteral(R"re(\b(?:id|name)\s*=\s*"([^"]+)")re"));
    QSet<QString> anchors;
    const QString text = QString::fromUtf8(html);
    for (auto match = anchor.globalMatch(text); match.hasNext();)
        anchors.insert(match.next().captured(1));
    return anchors;
}

// The links and pictures of a topic that lead to another file of the help.
QStringList linksOf(const QByteArray& html)
{
    static const QRegularExpression link(QStringLiteral(R"re(\b(?:href|src)\s*=\s*"([^"]*)")re"));
    QStringList links;
    const QString text = QString::fromUtf8(html);
    for (auto match = link.globalMatch(text); match.hasNext();) {
        const QString target = match.next().captured(1);
        if (!QUrl(target).scheme().isEmpty())
            continue; // mailto:, http: ... lead outside the help
        links.append(target);
    }
    return links;
}

void checkProject(const QString& projectFile, const QString& projectPath, const Project& project)
{
    const QDir folder = QFileInfo(projectFile).absoluteDir();
    const QSet<QString> listed(project.files.cbegin(), project.files.cend());

    QMap<QString, QByteArray> texts;
    for (const QString& name : project.files) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            fault(QStringLiteral("%1: lists %2, which is missing").arg(projectPath, name));
            continue;
        }
        texts.insert(name, file.readAll());
    }

    const auto checkRef = [&](const QString& where, const QString& ref, const QString& from) {
        if (ref.isEmpty()) {
            fault(QStringLiteral("%1: %2 names no topic").arg(projectPath, where));
            return;
        }
        const QString target =
            from.isEmpty()
                ? withoutAnchor(ref)
                : QDir::cleanPath(QFileInfo(from).path() + QLatin1Char('/') + withoutAnchor(ref));
        const QString name = target.startsWith(QLatin1String("./")) ? target.mid(2) : target;
        if (withoutAnchor(ref).isEmpty()) {
            // A link to an anchor of its own topic.
        } else if (!listed.contains(name)) {
            fault(QStringLiteral("%1: %2 leads to %3, which is not a file of the help")
                      .arg(projectPath, where, ref));
            return;
        }
        const QString anchor = anchorOf(ref);
        const QString page = withoutAnchor(ref).isEmpty() ? from : name;
        if (!anchor.isEmpty() && texts.contains(page) &&
            !anchorsOf(texts.value(page)).contains(anchor))
            fault(QStringLiteral("%1: %2 leads to %3, whose anchor is missing")
                      .arg(projectPath, where, ref));
    };

    for (const Reference& entry : project.contents)
        checkRef(entry.what, entry.ref, {});
    for (const Reference& entry : project.keywords)
        checkRef(entry.what, entry.ref, {});
    for (const QString& id : RequiredIdentifiers)
        if (!project.identifiers.contains(id))
            fault(QStringLiteral("%1: no keyword has the identifier %2, which the program opens")
                      .arg(projectPath, id));

    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (!it.key().endsWith(QLatin1String(".html")))
            continue;
        for (const QString& target : linksOf(it.value()))
            checkRef(QStringLiteral("the link %1 of %2").arg(target, it.key()), target, it.key());
    }

    // A topic written but forgotten in the project, or listed but out of the
    // contents, could not be found by the reader.
    QSet<QString> inContents;
    for (const Reference& entry : project.contents)
        inContents.insert(withoutAnchor(entry.ref));
    const QStringList pages = folder.entryList({QStringLiteral("*.html")}, QDir::Files);
    for (const QString& page : pages) {
        if (!listed.contains(page))
            fault(QStringLiteral("%1: the topic %2 is not among the project's files")
                      .arg(projectPath, page));
        else if (!inContents.contains(page))
            fault(QStringLiteral("%1: the topic %2 has no place in the contents")
                      .arg(projectPath, page));
    }
}

void checkCollection(const QString& collectionPath, const Project& project)
{
    if (!QFileInfo(collectionPath).isFile()) {
        fault(QStringLiteral("%1: is missing").arg(collectionPath));
        return;
    }
    QHelpEngineCore engine(collectionPath);
    engine.setReadOnly(true);
    if (!engine.setupData()) {
        fault(QStringLiteral("%1: cannot be opened (%2)").arg(collectionPath, engine.error()));
        return;
    }
    if (!engine.registeredDocumentations().contains(project.nameSpace)) {
        fault(QStringLiteral("%1: holds no help of the namespace %2")
                  .arg(collectionPath, project.nameSpace));
        return;
    }
    const QString base =
        QStringLiteral("qthelp://%1/%2/").arg(project.nameSpace, project.virtualFolder);
    const auto checkBuilt = [&](const Reference& entry) {
        const QUrl url(base + withoutAnchor(entry.ref));
        if (engine.fileData(url).isEmpty())
            fault(QStringLiteral("%1: %2 names %3, which the built help does not hold")
                      .arg(collectionPath, entry.what, entry.ref));
    };
    for (const Reference& entry : project.contents)
        checkBuilt(entry);
    for (const Reference& entry : project.keywords)
        checkBuilt(entry);
    for (auto it = project.identifiers.cbegin(); it != project.identifiers.cend(); ++it)
        if (engine.documentsForIdentifier(it.key()).isEmpty())
            fault(QStringLiteral("%1: the identifier %2 leads to no topic in the built help")
                      .arg(collectionPath, it.key()));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3 && arguments.size() != 4) {
        std::fprintf(stderr, "usage: varnet-helpcheck PROJECT.qhp COLLECTION.qhc [SHOWN-AS]\n");
        return 64;
    }
    const QString shownAs = arguments.value(3, arguments.at(1));
    Project project;
    if (readProject(arguments.at(1), shownAs, project)) {
        checkProject(arguments.at(1), shownAs, project);
        checkCollection(arguments.at(2), project);
    }
    for (const QString& text : g_faults)
        std::fprintf(stderr, "help: %s\n", qPrintable(text));
    return g_faults.isEmpty() ? 0 : 1;
}
