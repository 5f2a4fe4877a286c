#pragma once

// Tests of what a missing permission does (a folder where no file may be
// made, a file that may not be read) cannot run as root, whom permissions do
// not stop. Run as root, such a test runs itself again in a child process as
// the user nobody and takes the child's verdict:
//
//   if (!permissionsApply()) {
//       const ChildRun child = runUnprivileged({"--gtest_filter=Suite.Test"});
//       if (!child.started)
//           GTEST_SKIP() << child.output.toStdString();
//       EXPECT_TRUE(child.passed) << child.output.toStdString();
//       return;
//   }
//   ... the test itself ...
//
// The child makes its own files; it can reach nothing of the parent's
// temporary folders.

#include <QString>
#include <QStringList>

namespace varnet::testing {

// False when this process runs as root.
bool permissionsApply();

struct ChildRun {
    bool started = false; // false: no unprivileged child could be run (output says why)
    bool passed = false;  // it ended with exit code 0
    QString output;       // what it printed, both streams
};

// Runs this test executable again as nobody with `arguments`, through
// setpriv(1); for a process that runs as root.
ChildRun runUnprivileged(const QStringList& arguments);

} // namespace varnet::testing
