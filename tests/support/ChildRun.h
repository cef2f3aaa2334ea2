#pragma once

#include <QString>

namespace kelvora::test {

// For a test whose subject ends the process: runs the current test again in a child process with the
// environment variable `marker` set (and the same test root), and waits up to a minute for it to end.
// Inside the child, `isChildRun(marker)` is true and the test does what ends the process.
struct ChildOutcome {
    bool finished = false; // false: still running after the wait, and killed
    bool normalExit = false;
    int exitCode = -1;
};
ChildOutcome runCurrentTestInChild(const QString& marker);
bool isChildRun(const QString& marker);

} // namespace kelvora::test
