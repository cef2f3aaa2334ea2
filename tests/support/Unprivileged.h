#pragma once

namespace kelvora::test {

// Permission bits do not stop root, and CI runs as root. A test that needs an unreadable folder calls
// KELVORA_RUN_UNPRIVILEGED() first: as root, the test root is handed to an unprivileged user and this one
// test is run again in a child started with setpriv as that user; the child's verdict becomes the test's
// and the parent's body is not run. As any other user the test simply goes on in-process.
bool rerunUnprivileged();

// True inside the unprivileged child (or when the tests run as an ordinary user).
bool isUnprivileged();

} // namespace kelvora::test

#define KELVORA_RUN_UNPRIVILEGED()                                                                            \
    do {                                                                                                      \
        if (::kelvora::test::rerunUnprivileged())                                                             \
            return;                                                                                           \
    } while (0)
