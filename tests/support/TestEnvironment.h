#pragma once

#include <QString>

namespace kelvora::test {

// The fresh temporary root that the test main made before anything else started. HOME, TMPDIR and the
// XDG_* folders all point inside it; nothing a test does reaches the real home, Trash or temporary folder.
QString testRoot();

// The path of the running test executable and the full name of the running test ("Suite.Name").
QString testExecutable();
QString currentTestName();

} // namespace kelvora::test
