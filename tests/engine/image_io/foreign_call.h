#pragma once
// A system call made as another architecture makes it: the i386 getpid through int 0x80, from
// x86-64 code. Some kernels run no i386 calls at all (built or booted without them), where it
// faults before any filter sees it.
#include <sys/wait.h>
#include <unistd.h>

namespace tl::test {

#if defined(__x86_64__)
inline long foreignGetpid() {
    long result = 0;
    asm volatile("int $0x80" : "=a"(result) : "a"(20L) : "memory");
    return result;
}

// Whether this kernel answers such a call, tried in a child process outside any sandbox.
inline bool foreignCallsAnswered() {
    const pid_t child = fork();
    if (child == 0) _exit(foreignGetpid() == long(getpid()) ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}
#else
inline long foreignGetpid() {
    return -1;
}
inline bool foreignCallsAnswered() {
    return false;
}
#endif

} // namespace tl::test
