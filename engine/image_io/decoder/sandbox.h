#pragma once
// The decoder's sandbox. A library that a hostile file makes run the file's code runs it with
// whatever its process may do, so once the libraries are loaded the decoder parent and every
// child it forks may only read the descriptors they were handed, talk on their socket, use the
// shared pixel block (up to a bound), take and free memory, and end. They can open nothing by
// path (no file of the person's, nothing beneath /proc or /dev), write, create, rename or remove
// no file, map no memory that is executable, make no socket and connect nowhere, and trace no
// other process. A child can start no process and no thread and signal nothing but itself.
//
// Layers of the kernel, each holding on its own: Landlock refuses every access by path (and,
// where the kernel has them, TCP and signals to processes outside), the parent's seccomp filter
// lets through only the system calls a decode needs, with their arguments checked where they
// could reach outside, and each child narrows it further as it starts. A refused call fails
// (EPERM, or EACCES from Landlock); nothing is undone.
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace tl {

// Whether a layer holds; why not, when it does not.
struct SandboxLayer {
    bool held = false;
    std::string missing;
};

// Landlock: from now on this thread and the processes it starts may reach nothing by path: no
// file is opened, listed, written, made, run or removed. Descriptors already open stay usable.
SandboxLayer RestrictFilesToNone();

// The descriptors the decoder uses beyond reading: its socket (answers go there; the parent's
// control socket and each child's socket have the same number), the shared pixel block (grown
// there, up to blockBytes) and its error stream. Every descriptor numbered firstOwn or above was
// received or opened by the process itself.
struct SandboxDescriptors {
    int socket = -1;
    int block = -1;
    uint64_t blockBytes = 0;
    int firstOwn = 0;
};

// seccomp: from now on this process and the children it forks may make only the system calls the
// decoder parent and its children need (the list is in sandbox.cpp): no path opened, no program
// run, nothing mapped executable, and no process started but a child of the parent's own kind
// (ForkDecoderChild). A call of another architecture ends the process at once (SIGSYS).
SandboxLayer RestrictCalls(SandboxDescriptors fds);

// A new process like this one but a child of our parent (which reaps it), as fork would make it;
// 0 in the child, its id in the parent, -1 with errno on failure. The only process the parent's
// filter lets it make.
pid_t ForkDecoderChild();

// In a child, once set up: narrows the filter it inherited, for the rest of its life: no
// process or thread is started (the fork the parent needs included), no more descriptors are
// placed, no filter is added, its end with the program stays set, answers go out on `socket`
// alone and signals to this process alone. True when it holds (false
// where the kernel lacks seccomp filters).
bool RestrictChild(int socket);

// The one line the decoder writes when a layer is missing; empty when both hold.
std::string SandboxNotice(const SandboxLayer& files, const SandboxLayer& calls);

} // namespace tl
