#pragma once

// The private folder of one benchmark run.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace kelvora::bench {

// Makes a fresh folder named after `name` under TMPDIR (else /tmp) and points HOME, TMPDIR and XDG_* at it
// before Qt reads any of them, so that nothing the screen does (settings, icon lookups, a move to the
// Trash) reaches the user's own; screens draw offscreen. Returns the folder.
inline std::string makeScreenBenchRoot(const char* name)
{
    const char* parent = std::getenv("TMPDIR");
    std::string pattern =
        std::string(parent && *parent ? parent : "/tmp") + "/kelvora-bench-" + name + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    for (const char* variable : {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
        ::setenv(variable, pattern.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return pattern;
}

} // namespace kelvora::bench
