#pragma once
// A system call made as another architecture makes it: the i386 getpid through int 0x80, from
// x86-64 code. Some kernels run no i386 calls at all (built or booted without them): there the
// call is a general protection fault, SIGSEGV, before any filter sees it.
#include <csignal>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tl::test {

// From now on a fault ends this process at once, with no handler: a sanitizer's handler would
// write its report on the error stream, which the tests read. Through the raw system call, since
// the sanitizers intercept sigaction and may keep their own handler.
inline void faultsEndSilently() {
    struct KernelAction {
        void (*handler)(int);
        unsigned long flags;
        void (*restorer)();
        uint64_t mask;
    } const byDefault{SIG_DFL, 0, nullptr, 0};
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT})
        syscall(SYS_rt_sigaction, signal, &byDefault, nullptr, sizeof byDefault.mask);
}

// Runs `body` in a child process that writes nothing to any stream (its standard streams lead to
// /dev/null) and whose faults end it silently; true when `body` returned true there.
template <class Body> bool trueInSilentChild(Body body) {
    const pid_t child = fork();
    if (child == 0) {
        const int nowhere = open("/dev/null", O_RDWR | O_CLOEXEC);
        for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            if (nowhere < 0 || dup2(nowhere, stream) != stream) _exit(2);
        faultsEndSilently();
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    if (child <= 0) return false;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#if defined(__x86_64__)
inline long foreignGetpid() {
    long result = 0;
    asm volatile("int $0x80" : "=a"(result) : "a"(20L) : "memory");
    return result;
}

// What a kernel without i386 calls makes of int 0x80, on every kernel: an interrupt gate that
// user code may not call, so a general protection fault.
inline void unansweredInterrupt() {
    asm volatile("int $0x81" ::: "memory");
}

// Whether this kernel answers such a call, tried in a silent child outside any sandbox.
inline bool foreignCallsAnswered() {
    return trueInSilentChild([] { return foreignGetpid() == long(getpid()); });
}
#else
inline long foreignGetpid() {
    return -1;
}
inline void unansweredInterrupt() {
    raise(SIGSEGV);
}
inline bool foreignCallsAnswered() {
    return false;
}
#endif

} // namespace tl::test
