#include "engine/image_io/decoder/sandbox.h"

#include "engine/image_io/decoder/address_sanitizer.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <linux/landlock.h>
#include <memory>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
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
// the kernel that runs us). Every right the kernel knows is handled, so each is refused unless
// granted; only reading is granted.
constexpr uint64_t kFsAbi1 = (uint64_t(1) << 13) - 1; // execute, write, read, remove, make ...
constexpr uint64_t kFsRefer = uint64_t(1) << 13;      // 2: link or rename into another folder
constexpr uint64_t kFsTruncate = uint64_t(1) << 14;   // 3
constexpr uint64_t kFsIoctlDev = uint64_t(1) << 15;   // 5: ioctl on devices opened from now on
constexpr uint64_t kNetTcp = 3;                       // 4: bind and connect
constexpr uint64_t kScopes = 3;                       // 6: abstract sockets and signals outside
constexpr uint64_t kFsRead = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;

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

// Grants reading beneath every folder at the top of the file system but /dev, where the person's
// terminals and the machine's devices are: nothing a decode needs lies there. A link at the top
// is not followed; what it leads to is readable where it lies, unless that is beneath /dev.
bool allowReading(int ruleset, std::string& missing) {
    const std::unique_ptr<DIR, int (*)(DIR*)> top(opendir("/"), closedir);
    if (!top) {
        missing = because("Landlock (the root folder)", errno);
        return false;
    }
    while (const dirent* entry = readdir(top.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == "dev" ||
            (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN))
            continue;
        const Descriptor folder(
            openat(dirfd(top.get()), name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
        if (folder.fd < 0) continue; // a file or a link at the top: nothing to read there
        const landlock_path_beneath_attr beneath{kFsRead, folder.fd};
        if (syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) != 0) {
            missing = because(("Landlock (/" + name + ")").c_str(), errno);
            return false;
        }
    }
    return true;
}

// --- seccomp -----------------------------------------------------------------------------------

// Open flags that would write, create or empty a file (O_TMPFILE less O_DIRECTORY, which reading
// a folder uses).
constexpr uint64_t kWritingOpen =
    O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | (O_TMPFILE & ~O_DIRECTORY);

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

// Everything the decoder may call once its libraries are set up, traced over decodes of every
// kind of file the loader reads (BMP through Qt's module loaded on demand included). A call that
// is not here fails with EPERM.
std::vector<Rule> allowedCalls(const SandboxDescriptors& fds) {
    std::vector<Rule> rules;
    const auto any = [&](std::initializer_list<int> calls) {
        for (const int call : calls) rules.push_back(Rule{call, {}});
    };
    const auto when = [&](int call, std::initializer_list<scmp_arg_cmp> args) {
        rules.push_back(Rule{call, args});
    };
    // Files, read only: opened without any flag that writes, creates or empties (Landlock refuses
    // writing too); read, sought, looked at; folders listed. A mapping of a file opened read-only
    // cannot be written to the file.
    when(SCMP_SYS(openat), {without(2, kWritingOpen)});
    when(SCMP_SYS(open), {without(1, kWritingOpen)});
    any({SCMP_SYS(read),     SCMP_SYS(readv),      SCMP_SYS(pread64),    SCMP_SYS(preadv),
         SCMP_SYS(lseek),    SCMP_SYS(close),      SCMP_SYS(newfstatat), SCMP_SYS(fstat),
         SCMP_SYS(stat),     SCMP_SYS(lstat),      SCMP_SYS(statx),      SCMP_SYS(statfs),
         SCMP_SYS(fstatfs),  SCMP_SYS(access),     SCMP_SYS(faccessat),  SCMP_SYS(faccessat2),
         SCMP_SYS(readlink), SCMP_SYS(readlinkat), SCMP_SYS(getdents64), SCMP_SYS(getcwd)});
    // The flags of a file it opened itself, read (fdopen reads them): never those of a descriptor
    // it was handed, nor set on any (a descriptor shared with a terminal would carry a change to
    // every program on it); no locks or leases on a person's files, no duplicates, no seals. A
    // decode holds a handful of descriptors, numbered from the lowest free one: 1024 is far
    // above them, and each further power of two would be one more rule to build as we start.
    for (const scmp_arg_cmp& own : descriptorsFrom(0, uint64_t(fds.firstOwn), 1024))
        when(SCMP_SYS(fcntl), {own, equals(1, F_GETFL)});
    // The socket: requests come in (a descriptor sent along is dropped unread), answers go out
    // on it alone, and never with descriptors (sendmsg is refused).
    any({SCMP_SYS(recvmsg), SCMP_SYS(recvfrom), SCMP_SYS(poll), SCMP_SYS(ppoll)});
    when(SCMP_SYS(sendto), {equals(0, uint64_t(fds.socket))});
    // The shared block grows, up to what the largest picture needs (the loader keeps the block
    // across decoders, so a larger one would be left to every later decoder), and nothing else
    // is cut to a size; it and the libraries' memory are mapped, moved, freed. Code is mapped
    // executable where the dynamic loader loads Qt's BMP module on demand.
    when(SCMP_SYS(ftruncate), {equals(0, uint64_t(fds.block)), atMost(1, fds.blockBytes)});
    any({SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect), SCMP_SYS(brk),
         SCMP_SYS(madvise)});
    // The libraries' messages, on the error stream only (no other file, no terminal control:
    // ioctl is refused).
    when(SCMP_SYS(write), {equals(0, uint64_t(STDERR_FILENO))});
    when(SCMP_SYS(writev), {equals(0, uint64_t(STDERR_FILENO))});
    // The start of the thread that watches the loader, which may still be under way when the
    // filter comes: its restartable sequences and its robust futex list.
    any({SCMP_SYS(rseq), SCMP_SYS(set_robust_list)});
    // The threads running, the clock, and facts about this process and machine that the C
    // library and Qt ask for (the bounding capabilities Qt's libraries read as they load; limits
    // read, never set).
    any({SCMP_SYS(futex), SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity), SCMP_SYS(nanosleep),
         SCMP_SYS(clock_nanosleep), SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres),
         SCMP_SYS(gettimeofday), SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getuid)});
    any({SCMP_SYS(geteuid), SCMP_SYS(getgid), SCMP_SYS(getegid), SCMP_SYS(uname), SCMP_SYS(sysinfo),
         SCMP_SYS(getrandom), SCMP_SYS(getrlimit)});
    when(SCMP_SYS(prlimit64), {equals(2, 0)});
    when(SCMP_SYS(prctl), {equals(0, PR_CAPBSET_READ)});
    // Its own signal handlers and masks, and a signal to itself alone, so that a library's abort
    // still reads as one; and ending.
    any({SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn),
         SCMP_SYS(sigaltstack), SCMP_SYS(restart_syscall), SCMP_SYS(exit), SCMP_SYS(exit_group)});
    const auto pid = uint64_t(getpid());
    when(SCMP_SYS(kill), {equals(0, pid)});
    when(SCMP_SYS(tgkill), {equals(0, pid)});
#ifdef TL_ADDRESS_SANITIZER
    // The sanitizers' own needs, in the sanitized build only (it decodes nothing but the tests'
    // files): a pipe and a write into it, through which they test whether memory can be read
    // (UndefinedBehaviorSanitizer's check of a dynamic type, the reports); and LeakSanitizer's
    // check as the decoder ends, which stops its threads from a helper that shares its memory
    // (a clone of exactly that kind), lists them with the older getdents, attaches to them with
    // ptrace and waits for them.
    any({SCMP_SYS(pipe2), SCMP_SYS(write), SCMP_SYS(wait4), SCMP_SYS(getppid), SCMP_SYS(getdents)});
    when(SCMP_SYS(clone), {equals(0, CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_UNTRACED)});
    for (const int option : {PR_GET_DUMPABLE, PR_SET_DUMPABLE, PR_SET_PTRACER, PR_SET_PDEATHSIG})
        when(SCMP_SYS(prctl), {equals(0, uint64_t(option))});
    for (const long request : {PTRACE_ATTACH, PTRACE_CONT, PTRACE_DETACH, PTRACE_GETREGS,
                               PTRACE_GETFPREGS, PTRACE_GETREGSET, PTRACE_KILL})
        when(SCMP_SYS(ptrace), {equals(0, uint64_t(request))});
#endif
    return rules;
}

struct FilterFree {
    void operator()(void* ctx) const { seccomp_release(ctx); }
};

} // namespace

SandboxLayer RestrictFilesToReading() {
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
    if (ruleset.fd < 0) {
        layer.missing = because("Landlock", errno);
        return layer;
    }
    if (!allowReading(ruleset.fd, layer.missing)) return layer;
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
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
    // Every thread, the one that watches the loader included; no_new_privs is set on load.
    int rc = seccomp_attr_set(filter.get(), SCMP_FLTATR_CTL_TSYNC, 1);
    // A call made as another architecture makes (int 0x80 from x86-64 code) is a call that no
    // decode makes: it ends the whole process, as a crash does. Ending only the calling thread
    // would leave the thread that watches the loader keeping a process alive that no longer
    // answers.
    if (rc == 0)
        rc = seccomp_attr_set(filter.get(), SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS);
    for (const Rule& r : allowedCalls(fds)) {
        if (rc != 0) break;
        rc = seccomp_rule_add_array(filter.get(), SCMP_ACT_ALLOW, r.call, unsigned(r.args.size()),
                                    r.args.data());
    }
    if (rc == 0) rc = seccomp_load(filter.get());
    if (rc != 0) {
        layer.missing = because("seccomp", -rc);
        return layer;
    }
    layer.held = true;
    return layer;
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
