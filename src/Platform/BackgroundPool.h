#pragma once

#include <functional>

namespace kelvora::FileSystem {

// The private pool of the file walks (the walker's read-ahead, the parallel size walk, the duplicate
// finder's hashing): plain threads, never Qt's global pool, whose tasks may be the ones waiting for a walk.
// Higher priorities run first, equal ones in the order given. Never destroyed, so quitting never waits for
// it. A task may wait only for work that is already running, never for a task that may still be queued.
void runInBackground(std::function<void()> task, int priority = 0);
int backgroundThreadCount();

} // namespace kelvora::FileSystem
