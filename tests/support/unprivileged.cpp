/*
 * Lets a test running as root repeat itself as the user nobody. runUnprivileged() starts the
 * current executable under setpriv and sorts the outcome: started stays false if setpriv is
 * missing or refuses, or if the child does not finish in time; otherwise passed holds the child's
 * verdict.
 */
#include "tests/support/unprivileged.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <unistd.h>

namespace varnet::testing {

bool permissionsApply() { return ::geteuid() != 0; }

ChildRun runUnprivileged(const QStringList& arguments)
{
    ChildRun run;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        run.output = QStringLiteral("setpriv(1) is not installed");
        return run;
    }
    // Resolved here because inside the child /proc/self would mean the child itself.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Root's home and runtime folder are not nobody's.
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    child.setProcessEnvironment(environment);
    // Merging brings setpriv's error text into the output, where the prefix check below looks for
    // it.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(QStringLiteral("/tmp"));
    child.start(setpriv,
                QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                            QStringLiteral("--clear-groups"), QStringLiteral("--"), self} +
                    arguments);
    if (!child.waitForStarted(10000) || !child.waitForFinished(120000)) {
        run.output = QStringLiteral("the child did not run: ") + child.errorString();
        child.kill();
        // Waits for the killed child to end before its QProcess is destroyed.
        child.waitForFinished();
        return run;
    }
    run.output = QString::fromLocal8Bit(child.readAll());
    // setpriv itself fails (126/127 or 1 with its own message) where the
    // system does not let the process change its user.
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() != 0 &&
        run.output.startsWith(QStringLiteral("setpriv:"))) {
        // With started still false, the caller can skip the test and show setpriv's message.
        return run;
    }
    run.started = true;
    // A crash counts as a failure whatever the exit code says.
    run.passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    return run;
}

} // namespace varnet::testing
