#include "engine/image_io/decoder/sandbox.h"

#include "engine/image_io/decoder/address_sanitizer.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <memory>
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace tl {

namespace {

std::string because(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

// --- Landlock ----------------------------------------------------------------------------------

// The kernel's rights by the ABI version that brought them (the system headers may be older than
// the kernel that runs us). Every right the kernel knows is handled and none is granted.
constexpr uint64_t kFsAbi1 = (uint64_t(1) << 13) - 1; // execute, write, read, remove, make ...
constexpr uint64_t kFsRefer = uint64_t(1) << 13;      // 2: link or rename into another folder
constexpr uint64_t kFsTruncate = uint64_t(1) << 14;   // 3
constexpr uint64_t kFsIoctlDev = uint64_t(1) << 15;   // 5: ioctl on devices opened from now on
constexpr uint64_t kNetTcp = 3;                       // 4: bind and connect
constexpr uint64_t kScopes = 3;                       // 6: abstract sockets and signals outside

// The ruleset's attributes as version 6 lays them out; an older kernel gets the part it knows.
struct RulesetAttr {
    uint64_t handledFs = 0;
    uint64_t handledNet = 0;
    uint64_t scoped = 0;
};

struct Descriptor {
    int fd;
    explicit Descriptor(long value) : fd(int(value)) {}
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

// --- seccomp: the parent's list ----------------------------------------------------------------

// Argument n equal to the value; argument n holding none of the mask's bits; argument n at most
// the value.
scmp_arg_cmp equals(unsigned n, uint64_t value) {
    return scmp_arg_cmp{n, SCMP_CMP_EQ, value, 0};
}
scmp_arg_cmp without(unsigned n, uint64_t mask) {
    return scmp_arg_cmp{n, SCMP_CMP_MASKED_EQ, mask, 0};
}
scmp_arg_cmp atMost(unsigned n, uint64_t value) {
    return scmp_arg_cmp{n, SCMP_CMP_LE, value, 0};
}

// Argument n a descriptor in [first, end), as aligned blocks of powers of two, one comparison
// each. The filter sees all 64 bits of the register while the kernel keeps the low 32 of a
// descriptor, so a plain "at least first" would let a caller reach the descriptors below it by
// setting the upper half; a block's mask covers the upper half too.
std::vector<scmp_arg_cmp> descriptorsFrom(unsigned n, uint64_t first, uint64_t end) {
    std::vector<scmp_arg_cmp> blocks;
    for (uint64_t at = first; at < end;) {
        uint64_t size = at == 0 ? uint64_t(1) << 31 : at & (~at + 1); // its lowest set bit
        while (size > end - at) size /= 2;
        blocks.push_back(scmp_arg_cmp{n, SCMP_CMP_MASKED_EQ, ~(size - 1), at});
        at += size;
    }
    return blocks;
}

struct Rule {
    int call;
    std::vector<scmp_arg_cmp> args; // all of them hold
};

// The one kind of process the parent starts: a child of its own parent, like a fork otherwise.
constexpr uint64_t kChildCloneFlags = CLONE_PARENT | SIGCHLD;

// Everything the decoder parent and its children may call once the libraries are loaded, traced
// over decodes of every kind of file the loader reads. A call that is not here fails with EPERM.
std::vector<Rule> allowedCalls(const SandboxDescriptors& fds) {
    std::vector<Rule> rules;
    const auto any = [&](std::initializer_list<int> calls) {
        for (const int call : calls) rules.push_back(Rule{call, {}});
    };
    const auto when = [&](int call, std::initializer_list<scmp_arg_cmp> args) {
        rules.push_back(Rule{call, args});
    };
    // Descriptors it holds: read, sought, looked at (fstat reaches the kernel as newfstatat of an
    // empty path), closed. No call takes a path to a file: nothing is opened, listed or looked
    // up by name.
    any({SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(preadv), SCMP_SYS(lseek),
         SCMP_SYS(close), SCMP_SYS(fstat), SCMP_SYS(newfstatat), SCMP_SYS(fstatfs)});
    // The flags of a descriptor it received or opened itself, read (fdopen reads them): never
    // those of one it was handed at its start, nor set on any. A decode holds a handful of
    // descriptors, numbered from the lowest free one: 1024 is far above them.
    for (const scmp_arg_cmp& own : descriptorsFrom(0, uint64_t(fds.firstOwn), 1024))
        when(SCMP_SYS(fcntl), {own, equals(1, F_GETFL)});
    // A copy of a descriptor, as a reader may take one of the file it was handed (the lowest free
    // number, past those it was handed), and the parent's placing of a child's descriptors.
    any({SCMP_SYS(dup), SCMP_SYS(dup2), SCMP_SYS(dup3), SCMP_SYS(close_range)});
    when(SCMP_SYS(fcntl), {equals(1, F_DUPFD_CLOEXEC)});
    // The sockets it was handed: requests come in (with their descriptors), answers go out and
    // never with descriptors (sendmsg is refused). The parent answers each loader on the
    // loader's channel; a child is narrowed to its one socket.
    any({SCMP_SYS(recvmsg), SCMP_SYS(recvfrom), SCMP_SYS(poll), SCMP_SYS(ppoll),
         SCMP_SYS(sendto)});
    // The shared block grows, up to what the largest picture needs (the program keeps the block
    // across children, so a larger one would be left to every later child), and nothing else is
    // cut to a size. Memory is mapped, moved and freed, never executable: no code can be loaded
    // or written and then run.
    when(SCMP_SYS(ftruncate), {equals(0, uint64_t(fds.block)), atMost(1, fds.blockBytes)});
    when(SCMP_SYS(mmap), {without(2, PROT_EXEC)});
    when(SCMP_SYS(mprotect), {without(2, PROT_EXEC)});
    when(SCMP_SYS(pkey_mprotect), {without(2, PROT_EXEC)});
    any({SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(brk), SCMP_SYS(madvise)});
    // The libraries' messages, on the error stream only (no other file, no terminal control:
    // ioctl is refused).
    when(SCMP_SYS(write), {equals(0, uint64_t(STDERR_FILENO))});
    when(SCMP_SYS(writev), {equals(0, uint64_t(STDERR_FILENO))});
    // The C library's bookkeeping of its one thread, the clock, and facts about this process and
    // machine that the libraries ask for (limits read, never set).
    any({SCMP_SYS(rseq), SCMP_SYS(set_robust_list), SCMP_SYS(futex), SCMP_SYS(sched_yield),
         SCMP_SYS(sched_getaffinity), SCMP_SYS(nanosleep), SCMP_SYS(clock_nanosleep),
         SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday),
         SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getuid), SCMP_SYS(geteuid),
         SCMP_SYS(getgid), SCMP_SYS(getegid), SCMP_SYS(uname), SCMP_SYS(sysinfo),
         SCMP_SYS(getrandom), SCMP_SYS(getrlimit)});
    when(SCMP_SYS(prlimit64), {equals(2, 0)});
    when(SCMP_SYS(prctl), {equals(0, PR_CAPBSET_READ)});
    // A child's end with the program: the signal it gets when the program goes, and whether the
    // program had gone before that was set.
    when(SCMP_SYS(prctl), {equals(0, PR_SET_PDEATHSIG), equals(1, SIGKILL)});
    any({SCMP_SYS(getppid)});
    // Signal handlers and masks, a signal (a child narrows it to itself, so that a library's
    // abort still reads as one), and ending.
    any({SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn),
         SCMP_SYS(sigaltstack), SCMP_SYS(restart_syscall), SCMP_SYS(exit), SCMP_SYS(exit_group),
         SCMP_SYS(kill), SCMP_SYS(tkill), SCMP_SYS(tgkill)});
    // The parent's one kind of process, and the filter each child adds to this one.
    when(SCMP_SYS(clone), {equals(0, kChildCloneFlags)});
    when(SCMP_SYS(seccomp), {equals(0, SECCOMP_SET_MODE_FILTER), equals(1, 0)});
#ifdef TL_ADDRESS_SANITIZER
    // The sanitizers' own needs, in the sanitized build only (it decodes nothing but the tests'
    // files): a pipe and a write into it, through which they test whether memory can be read
    // (UndefinedBehaviorSanitizer's check of a dynamic type, the reports).
    any({SCMP_SYS(pipe2), SCMP_SYS(write)});
#endif
    return rules;
}

struct FilterFree {
    void operator()(void* ctx) const { seccomp_release(ctx); }
};

// --- seccomp: a child's narrowing ---------------------------------------------------------------

constexpr uint32_t kRefuse = SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA);
constexpr uint32_t kArgument0Low = offsetof(seccomp_data, args); // little-endian: its low half

sock_filter statement(uint16_t code, uint32_t k) {
    return sock_filter{code, 0, 0, k};
}
sock_filter jump(uint16_t code, uint32_t k, uint8_t whenTrue, uint8_t whenFalse) {
    return sock_filter{code, whenTrue, whenFalse, k};
}

} // namespace

SandboxLayer RestrictFilesToNone() {
    SandboxLayer layer;
    const long abi =
        syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) {
        layer.missing = because("Landlock", errno);
        return layer;
    }
    RulesetAttr attr;
    attr.handledFs = kFsAbi1 | (abi >= 2 ? kFsRefer : 0) | (abi >= 3 ? kFsTruncate : 0) |
                     (abi >= 5 ? kFsIoctlDev : 0);
    attr.handledNet = abi >= 4 ? kNetTcp : 0;
    attr.scoped = abi >= 6 ? kScopes : 0;
    const size_t size = abi >= 6   ? sizeof attr
                        : abi >= 4 ? offsetof(RulesetAttr, scoped)
                                   : offsetof(RulesetAttr, handledNet);
    const Descriptor ruleset(syscall(SYS_landlock_create_ruleset, &attr, size, 0));
    // No rule: every right handled is refused everywhere.
    if (ruleset.fd < 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        syscall(SYS_landlock_restrict_self, ruleset.fd, 0) != 0) {
        layer.missing = because("Landlock", errno);
        return layer;
    }
    layer.held = true;
    return layer;
}

SandboxLayer RestrictCalls(SandboxDescriptors fds) {
    SandboxLayer layer;
    const std::unique_ptr<void, FilterFree> filter(seccomp_init(SCMP_ACT_ERRNO(EPERM)));
    if (!filter) {
        layer.missing = because("seccomp", ENOMEM);
        return layer;
    }
    // A call made as another architecture makes (int 0x80 from x86-64 code) is a call that no
    // decode makes: it ends the whole process, as a crash does.
    int rc = seccomp_attr_set(filter.get(), SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS);
    for (const Rule& r : allowedCalls(fds)) {
        if (rc != 0) break;
        rc = seccomp_rule_add_array(filter.get(), SCMP_ACT_ALLOW, r.call, unsigned(r.args.size()),
                                    r.args.data());
    }
    if (rc == 0) rc = seccomp_load(filter.get()); // sets no_new_privs first
    if (rc != 0) {
        layer.missing = because("seccomp", -rc);
        return layer;
    }
    layer.held = true;
    return layer;
}

pid_t ForkDecoderChild() {
    // Straight to the kernel: the C library's fork cannot make a child of our parent. The child
    // runs on a copy of this stack, as after fork; it keeps the C library's record of this
    // thread, which no call a decode makes relies on (raise asks the kernel who it is).
    return pid_t(syscall(SYS_clone, kChildCloneFlags, 0, nullptr, nullptr, 0));
}

bool RestrictChild(int socket) {
    const auto self = uint32_t(getpid());
    // Refused outright: starting a process or a thread, placing descriptors, adding filters,
    // changing how it ends with the program. Signals: to this process alone. Everything else is
    // as the parent's list says.
    const int refused[] = {SYS_clone, SYS_clone3,  SYS_fork,        SYS_vfork, SYS_dup2,
                           SYS_dup3,  SYS_seccomp, SYS_close_range, SYS_prctl};
    const int signalling[] = {SYS_kill, SYS_tkill, SYS_tgkill};
    std::vector<sock_filter> program;
    program.push_back(statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0));
    program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    program.push_back(statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    for (const int call : refused) {
        program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(call), 0, 1));
        program.push_back(statement(BPF_RET | BPF_K, kRefuse));
    }
    // Its answers: on its own socket alone.
    program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_sendto, 0, 3));
    program.push_back(statement(BPF_LD | BPF_W | BPF_ABS, kArgument0Low));
    program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(socket), 1, 0));
    program.push_back(statement(BPF_RET | BPF_K, kRefuse));
    program.push_back(statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    // A signal: to the check of its process below, past the later tests and the allowing end.
    const size_t signals = std::size(signalling);
    for (size_t i = 0; i < signals; ++i)
        program.push_back(
            jump(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(signalling[i]), uint8_t(signals - i), 0));
    program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    // The process a signal goes to: this one, by the low half of the first argument the kernel
    // reads as a process id.
    program.push_back(statement(BPF_LD | BPF_W | BPF_ABS, kArgument0Low));
    program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, self, 0, 1));
    program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(statement(BPF_RET | BPF_K, kRefuse));
    const sock_fprog filter{uint16_t(program.size()), program.data()};
    return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

std::string SandboxNotice(const SandboxLayer& files, const SandboxLayer& calls) {
    const char* prefix = "tessaloom_decoder: ";
    if (files.held && calls.held) return {};
    if (!files.held && !calls.held)
        return prefix +
               std::string("pictures are decoded without a sandbox: this system offers "
                           "neither Landlock nor seccomp (") +
               files.missing + "; " + calls.missing + ")";
    if (!files.held)
        return prefix +
               std::string("the file system is guarded by the system-call filter alone (") +
               files.missing + ")";
    return prefix +
           std::string("pictures are decoded under Landlock alone, without a "
                       "system-call filter (") +
           calls.missing + ")";
}

} // namespace tl
