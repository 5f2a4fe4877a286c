#pragma once

// Another running copy of the program on one book, as a real process
// (varnet-test-bookholder, bookholder.cpp): it holds the book's lock and,
// given a recovery folder, a recovery file of unsaved changes. end() lets it
// end as a program ends; crash() kills it, which leaves its files behind.
//
//   OtherProgram other(VARNET_BOOKHOLDER_EXE, path, recoveryFolder);
//   ASSERT_EQ(other.lockLine(), "lock taken");
//   ...
//   other.crash();

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace varnet::testing {

class OtherProgram {
public:
    // Starts it and waits for what it says. `runtimeFolder` becomes its
    // XDG_RUNTIME_DIR when given.
    OtherProgram(const QString& executable, const QString& book, const QString& recoveryFolder = {},
                 const QString& runtimeFolder = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!runtimeFolder.isEmpty())
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        m_process.setProcessEnvironment(environment);
        QStringList arguments{book};
        if (!recoveryFolder.isEmpty())
            arguments.append(recoveryFolder);
        m_process.start(executable, arguments);
        m_lockLine = readLine();
        if (!recoveryFolder.isEmpty()) {
            const QString line = readLine();
            if (line.startsWith(QStringLiteral("recovery /")))
                m_recoveryFile = line.mid(9);
            else
                m_lockLine += QStringLiteral(" / ") + line;
        }
    }
    ~OtherProgram() { end(); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // "lock taken", "lock held elsewhere" or "lock has no place"; what went
    // wrong otherwise.
    const QString& lockLine() const { return m_lockLine; }
    // Its recovery file; empty when it has none.
    const QString& recoveryFile() const { return m_recoveryFile; }
    qint64 pid() const { return m_process.processId(); }

    void end()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            crash();
    }
    void crash()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QString readLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10000))
                return QStringLiteral("no answer: ") + m_process.errorString() +
                       QString::fromLocal8Bit(m_process.readAllStandardError());
        }
        return QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }

    QProcess m_process;
    QString m_lockLine;
    QString m_recoveryFile;
};

} // namespace varnet::testing
