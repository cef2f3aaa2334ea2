// Linked into the tests of the ThreadSanitizer build only.
//
// Qt 6.4 starts a child process on Linux with clone(CLONE_VM | CLONE_VFORK): the child runs on the
// parent's memory and thread-local storage until it executes the program. The sanitizer cannot follow
// that; what the child does lands in the calling thread's bookkeeping, which from then on misses
// synchronisation and reports races that are none. Here the same request becomes a plain fork, which the
// sanitizer knows; the child runs the same function and ends with its result, as the clone would.
#include <dlfcn.h>
#include <sched.h>
#include <stdarg.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...)
{
    va_list rest;
    va_start(rest, argument);
    pid_t* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK) && !(flags & CLONE_THREAD)) {
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(function(argument));
        if (pid > 0 && (flags & CLONE_PIDFD))
            *reinterpret_cast<int*>(parentTid) = int(::syscall(SYS_pidfd_open, pid, 0));
        return pid;
    }
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto real = reinterpret_cast<Clone>(::dlsym(RTLD_NEXT, "clone"));
    return real(function, stack, flags, argument, parentTid, tls, childTid);
}
