#pragma once
// The decoder program's sandbox. A library that a hostile file makes run the file's code runs it
// with whatever the decoder may do, so once the libraries are set up the decoder may only read
// files, talk on its socket, use its shared pixel block (up to a bound), take and free memory,
// and end. It cannot write, create, rename, remove or link a file, change a file's attributes,
// read a device or a terminal, start a program or a process, make a socket or connect anywhere,
// or trace or signal another process.
//
// Two layers of the kernel, each holding on its own: Landlock makes the file system read-only
// and leaves /dev unread (and, where the kernel has them, closes TCP and signals to processes
// outside), seccomp lets through only the system calls a decode needs, with their arguments
// checked where they could reach outside. A refused call fails (EPERM, or EACCES from Landlock);
// nothing is undone.
#include <cstdint>
#include <string>

namespace tl {

// Whether a layer holds; why not, when it does not.
struct SandboxLayer {
    bool held = false;
    std::string missing;
};

// Landlock: from now on this thread and the threads it starts later may read files and list
// folders, and nothing more, anywhere in the file system but beneath /dev: no terminal, no
// device. Threads already running are not bound.
SandboxLayer RestrictFilesToReading();

// The descriptors the decoder uses beyond reading: its socket to the loader (answers go there)
// and its shared pixel block (grown there, up to blockBytes). Every descriptor numbered
// firstOwn or above is one the process opened itself; those below it were handed to it.
struct SandboxDescriptors {
    int socket = -1;
    int block = -1;
    uint64_t blockBytes = 0;
    int firstOwn = 0;
};

// seccomp: from now on every thread of the process, those already running included, may make
// only the system calls the decoder needs (the list is in sandbox.cpp); no thread or process can
// be started. A system call of another architecture ends the process at once (SIGSYS).
SandboxLayer RestrictCalls(SandboxDescriptors fds);

// The one line the decoder writes on its error stream when a layer is missing; empty when both
// hold.
std::string SandboxNotice(const SandboxLayer& files, const SandboxLayer& calls);

} // namespace tl
