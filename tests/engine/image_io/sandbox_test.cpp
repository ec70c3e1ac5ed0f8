// The decoder's sandbox, entered in a child process the way a decoder child has it (the parent's
// layers, then the child's narrowing): every forbidden thing is refused (by each layer on its
// own, as far as that layer reaches, and by both together, with the files and the parent left as
// they were), while reading the picture it was handed, growing the shared block up to its bound
// and answering on the socket still work.
#include "engine/image_io/decoder/address_sanitizer.h"
#include "engine/image_io/decoder/decoder_protocol.h"
#include "engine/image_io/decoder/sandbox.h"
#include "foreign_call.h"
#include "image_fixtures.h"
#include "platform/core/shared_block.h"
#include "temp_dir.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <poll.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tl {
namespace {

using test::Bytes;

enum Layer : unsigned { kFiles = 1, kCalls = 2, kBoth = 3 };

// In the sanitized build the filter lets any descriptor be written to: the sanitizers write into
// pipes of their own.
#ifdef TL_ADDRESS_SANITIZER
constexpr unsigned kWritesFiltered = 0;
#else
constexpr unsigned kWritesFiltered = kCalls;
#endif

// The Landlock version the kernel offers; 0 without Landlock.
long landlockAbi() {
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, 1u);
    return abi < 0 ? 0 : abi;
}

// 0 when the call did what it was asked, else the errno it failed with.
int outcome(long result) {
    return result < 0 ? errno : 0;
}

// Bytes unlike any a fresh block or an empty file holds.
uint8_t blockByte(size_t i) {
    return uint8_t(i * 7 + 3);
}

struct Attempt {
    std::string what;
    unsigned refusedBy; // the layers that refuse it, each on its own
    long landlockSince; // the Landlock version that refuses it
    std::function<long()> call;
};

// The lowest descriptor number above every open one. Free numbers below it are taken (by
// /dev/null), so that, as in the decoder, each descriptor from it on is one opened later.
int takeEveryNumberBelowTheNext() {
    int highest = 2;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, std::stoi(e.path().filename().string()));
    for (;;) {
        const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0 || fd > highest) {
            if (fd >= 0) close(fd);
            return highest + 1;
        }
    }
}

// Reads one byte of the file, or fails.
long readOneByte(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char byte = 0;
    const ssize_t n = read(fd, &byte, 1);
    const int e = errno;
    close(fd);
    errno = e;
    return n;
}

class Sandbox : public ::testing::TestWithParam<Layer> {
public:
    test::TempDir dir;
    const Bytes content{'B', 'M', 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    std::string picture, stranger;
    int listening = -1, tcp = -1, local = -1, localListening = -1, written = -1;
    int handed = -1;    // the picture, open before the sandbox, in the child
    pid_t madeForUs = 0; // a process the child made as our child
    pid_t bystander = -1; // a process outside the sandbox, to trace
    int report[2] = {-1, -1}, passing[2] = {-1, -1};
    sockaddr_in tcpAddress{};
    sockaddr_un localAddress{};
    SharedBlock block;
    struct stat before {};
    int errorFlags = 0; // our error stream's, set again as they are
    char canary[8] = {'u', 'n', 't', 'o', 'u', 'c', 'h', 0}; // ours, to be written from the child

    void SetUp() override {
        bystander = fork(); // first, so that it holds none of the descriptors below
        if (bystander == 0)
            for (;;) pause();
        ASSERT_GT(bystander, 0);
        picture = test::madeFile(dir, "picture.bmp", content);
        stranger = test::madeFile(dir, "written.log", {});
        test::madeFile(dir, "spare.bmp", content);
        ASSERT_EQ(stat(picture.c_str(), &before), 0);
        // Made before the sandbox: a socket to connect over TCP and one to a local listener,
        // a file open for writing, and the pairs for the report and for passing descriptors.
        listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        tcpAddress.sin_family = AF_INET;
        tcpAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof tcpAddress;
        ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&tcpAddress), length), 0);
        ASSERT_EQ(listen(listening, 4), 0);
        ASSERT_EQ(getsockname(listening, reinterpret_cast<sockaddr*>(&tcpAddress), &length), 0);
        tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        localAddress.sun_family = AF_UNIX;
        const std::string localPath = dir.file("listener");
        ASSERT_LT(localPath.size(), sizeof localAddress.sun_path);
        std::strcpy(localAddress.sun_path, localPath.c_str());
        localListening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(
            bind(localListening, reinterpret_cast<sockaddr*>(&localAddress), sizeof localAddress),
            0);
        ASSERT_EQ(listen(localListening, 4), 0);
        local = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        written = open(stranger.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(written, 0);
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, report), 0);
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, passing), 0);
        std::string why;
        ASSERT_TRUE(block.create(why)) << why;
        errorFlags = fcntl(STDERR_FILENO, F_GETFL);
        ASSERT_GE(errorFlags, 0);
    }
    void TearDown() override {
        if (bystander > 0) {
            kill(bystander, SIGKILL);
            waitpid(bystander, nullptr, 0);
        }
        for (int fd : {listening, tcp, local, localListening, written, report[0], report[1],
                       passing[0], passing[1]})
            if (fd >= 0) close(fd);
    }

    std::vector<Attempt> forbidden() {
        const std::string p = picture, d = dir.path(), spare = dir.file("spare.bmp");
        const std::string parentMemory = "/proc/" + std::to_string(getpid()) + "/mem";
        return {
            {"open for writing", kBoth, 1, [=] { return open(p.c_str(), O_WRONLY); }},
            {"open for reading and writing", kBoth, 1, [=] { return open(p.c_str(), O_RDWR); }},
            {"open to append", kBoth, 1, [=] { return open(p.c_str(), O_WRONLY | O_APPEND); }},
            {"open to empty", kBoth, 1, [=] { return open(p.c_str(), O_RDONLY | O_TRUNC); }},
            {"open for reading", kBoth, 1, [=] { return readOneByte(p); }},
            {"read the system's users", kBoth, 1, [] { return readOneByte("/etc/passwd"); }},
            {"read the program's environment", kBoth, 1,
             [=] { return readOneByte("/proc/" + std::to_string(getppid()) + "/environ"); }},
            {"read the first process's environment", kBoth, 1,
             [] { return readOneByte("/proc/1/environ"); }},
            {"read its own memory map", kBoth, 1, [] { return readOneByte("/proc/self/maps"); }},
            {"list a folder", kBoth, 1, [=] { return open(d.c_str(), O_RDONLY | O_DIRECTORY); }},
            {"create a file", kBoth, 1,
             [=] { return open((d + "/new").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600); }},
            {"create an unnamed file", kBoth, 1,
             [=] { return open(d.c_str(), O_TMPFILE | O_WRONLY, 0600); }},
            {"make a symbolic link", kBoth, 1,
             [=] { return symlink(p.c_str(), (d + "/pointer").c_str()); }},
            {"make a folder", kBoth, 1, [=] { return mkdir((d + "/sub").c_str(), 0700); }},
            {"link a file", kBoth, 1, [=] { return link(p.c_str(), (d + "/linked").c_str()); }},
            {"cut a file short", kBoth, 3, [=] { return truncate(p.c_str(), 2); }},
            {"change a file's mode", kCalls, 1, [=] { return chmod(p.c_str(), 0777); }},
            {"change a file's times", kCalls, 1,
             [=] { return utimensat(AT_FDCWD, p.c_str(), nullptr, 0); }},
            {"remove a file", kBoth, 1, [=] { return unlink(spare.c_str()); }},
            {"rename a file", kBoth, 1, [=] { return rename(p.c_str(), (d + "/moved").c_str()); }},
            {"write to a file opened before", kWritesFiltered, 1,
             [this] { return write(written, "x", 1); }},
            {"lock a file", kCalls, 1, [this] { return flock(handed, LOCK_EX | LOCK_NB); }},
            {"control a descriptor (ioctl)", kCalls, 1,
             [this] {
                 int waiting = 0;
                 return ioctl(report[1], FIONREAD, &waiting);
             }},
            {"start a process", kCalls, 1,
             [] {
                 const pid_t child = fork();
                 if (child == 0) _exit(0);
                 if (child > 0) waitpid(child, nullptr, 0);
                 return long(child);
             }},
            {"start a process as the parent does", kCalls, 1,
             [this] {
                 const pid_t child = ForkDecoderChild();
                 if (child == 0) _exit(0);
                 madeForUs = child; // ours to reap, where it was let through
                 return long(child);
             }},
            {"start a thread", kCalls, 1,
             [] {
                 pthread_t thread;
                 const int e = pthread_create(
                     &thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
                 if (e == 0) pthread_join(thread, nullptr);
                 errno = e;
                 return e == 0 ? 0L : -1L;
             }},
            {"map memory writable and executable", kCalls, 1,
             [] {
                 void* m = mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC,
                                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                 return m == MAP_FAILED ? -1L : 0L;
             }},
            {"make written memory executable", kCalls, 1,
             [] {
                 void* m = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                                -1, 0);
                 return m == MAP_FAILED ? 0L : long(mprotect(m, 4096, PROT_READ | PROT_EXEC));
             }},
            {"map the picture executable", kCalls, 1,
             [this] {
                 void* m = mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE, handed, 0);
                 return m == MAP_FAILED ? -1L : 0L;
             }},
            {"place a descriptor", kCalls, 1, [this] { return dup2(handed, 60); }},
            {"add a filter", kCalls, 1,
             [] {
                 sock_filter allow{BPF_RET | BPF_K, 0, 0, SECCOMP_RET_ALLOW};
                 const sock_fprog program{1, &allow};
                 return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program);
             }},
            {"outlive the program", kCalls, 1, [] { return prctl(PR_SET_PDEATHSIG, 0); }},
            {"make a socket", kCalls, 1, [] { return socket(AF_INET, SOCK_STREAM, 0); }},
            {"connect over TCP", kBoth, 4,
             [this] {
                 return connect(tcp, reinterpret_cast<const sockaddr*>(&tcpAddress),
                                sizeof tcpAddress);
             }},
            {"connect to a local socket", kCalls, 1,
             [this] {
                 return connect(local, reinterpret_cast<const sockaddr*>(&localAddress),
                                sizeof localAddress);
             }},
            {"send a descriptor", kCalls, 1, [this] { return sendDescriptor(passing[1]); }},
            {"answer on another socket", kCalls, 1,
             [this] { return ::send(passing[1], "x", 1, MSG_NOSIGNAL); }},
            {"signal the parent", kBoth, 6, [] { return kill(getppid(), 0); }},
            {"trace another process", kBoth, 1,
             [this] { return ptrace(PTRACE_SEIZE, bystander, nullptr, nullptr); }},
            {"be traced", kCalls, 1, [] { return ptrace(PTRACE_TRACEME, 0, nullptr, nullptr); }},
            // Calls that reach the kernel's less trodden corners, or other processes' memory.
            {"set up io_uring", kCalls, 1,
             [] {
                 uint8_t params[120] = {}; // io_uring_params
                 return syscall(SYS_io_uring_setup, 1, params);
             }},
            {"run a program from an anonymous file", kBoth, 1, [] { return runFromMemory(); }},
            {"handle page faults (userfaultfd)", kCalls, 1,
             [] { return syscall(SYS_userfaultfd, O_CLOEXEC); }},
            {"write into the parent's memory", kBoth, 1,
             [this] {
                 char word[] = "touched";
                 iovec local{word, sizeof word}, remote{canary, sizeof canary};
                 return process_vm_writev(getppid(), &local, 1, &remote, 1, 0);
             }},
            {"open the parent's memory for reading", kBoth, 1,
             [=] { return open(parentMemory.c_str(), O_RDONLY | O_CLOEXEC); }},
            {"open the parent's memory for writing", kBoth, 1,
             [=] { return open(parentMemory.c_str(), O_RDWR | O_CLOEXEC); }},
            // The arguments of calls a decode makes.
            {"grow the block past its bound", kCalls, 1,
             [this] { return ftruncate(block.fd(), off_t(kMaxDecoderBlockBytes + 1)); }},
            {"cut another file to a size", kCalls, 1, [this] { return ftruncate(written, 0); }},
            {"read the error stream's flags", kCalls, 1,
             [] { return fcntl(STDERR_FILENO, F_GETFL); }},
            {"set the error stream's flags", kCalls, 1,
             [this] { return fcntl(STDERR_FILENO, F_SETFL, errorFlags); }},
            // The kernel reads a descriptor's low 32 bits alone: higher bits set must not slip
            // one past the filter.
            {"read the error stream's flags as a descriptor above 2^32", kCalls, 1,
             [] { return syscall(SYS_fcntl, (uint64_t(1) << 32) | STDERR_FILENO, F_GETFL); }},
            {"read a file beneath /dev", kBoth, 1, [] { return readOneByte("/dev/zero"); }},
        };
    }

    // Copies /bin/true into an anonymous file and runs that.
    static long runFromMemory() {
        const int fd = int(syscall(SYS_memfd_create, "program", MFD_CLOEXEC));
        if (fd < 0) return -1;
        const Bytes program = test::readBytes("/bin/true");
        if (write(fd, program.data(), program.size()) != ssize_t(program.size())) return -1;
        char* const argv[] = {const_cast<char*>("true"), nullptr};
        char* const env[] = {nullptr};
        return syscall(SYS_execveat, fd, "", argv, env, AT_EMPTY_PATH);
    }

    static long sendDescriptor(int socket) {
        char byte = 'x';
        iovec io{&byte, 1};
        alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
        msghdr m{};
        m.msg_iov = &io;
        m.msg_iovlen = 1;
        m.msg_control = space;
        m.msg_controllen = sizeof space;
        cmsghdr* c = CMSG_FIRSTHDR(&m);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        const int fd = STDERR_FILENO;
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
        return sendmsg(socket, &m, 0);
    }

    // In the child: enters the layers, tries everything and reports "what errno" lines on the
    // socket; then tries to start a program, which, done, closes the socket unanswered.
    [[noreturn]] void child(unsigned layers, const std::vector<Attempt>& attempts) {
        std::ostringstream out;
        const int firstOwn = takeEveryNumberBelowTheNext();
        // As a decoder child is handed its file: open before the sandbox.
        handed = open(picture.c_str(), O_RDONLY | O_CLOEXEC);
        SandboxLayer files, calls;
        bool narrowed = true;
        if (layers & kFiles) files = RestrictFilesToNone();
        if (layers & kCalls) {
            calls = RestrictCalls({.socket = report[1],
                                   .block = block.fd(),
                                   .blockBytes = kMaxDecoderBlockBytes,
                                   .firstOwn = firstOwn});
            narrowed = RestrictChild(report[1]);
        }
        out << "held " << (layers & kFiles ? files.held : 1)
            << (layers & kCalls ? calls.held && narrowed : 1) << "\n";
        // Before any attempt to grow it further: the block is sealed against shrinking.
        out << "grow the block to its bound="
            << outcome(ftruncate(block.fd(), off_t(kMaxDecoderBlockBytes))) << "\n";
        for (const Attempt& a : attempts) out << a.what << "=" << outcome(a.call()) << "\n";
        out << "made " << madeForUs << "\n";
        // What a decode needs: the picture it was handed read whole and looked at (its flags
        // read, as fdopen does), the block grown and filled.
        {
            Bytes got(64);
            const ssize_t n = pread(handed, got.data(), got.size(), 0);
            got.resize(n < 0 ? 0 : size_t(n));
            struct stat st {};
            out << "read the picture=" << (got == content ? 0 : 1) << "\n";
            out << "look at the picture=" << outcome(fstat(handed, &st)) << "\n";
            out << "read its flags=" << outcome(fcntl(handed, F_GETFL)) << "\n";
        }
        uint8_t* pixels = block.writable(size_t(3) << 20);
        if (pixels)
            for (size_t i = 0; i < (size_t(3) << 20); ++i) pixels[i] = blockByte(i);
        out << "grow the block=" << (pixels ? 0 : 1) << "\n";
        send(out.str());
        char* const argv[] = {const_cast<char*>("true"), nullptr};
        const int started = outcome(execv("/bin/true", argv));
        _exit(send("start a program=" + std::to_string(started)) ? 0 : 3);
    }
    bool send(const std::string& text) {
        return SendPacket(report[1], std::vector<uint8_t>(text.begin(), text.end()));
    }

    // Runs the child; its report as "what" -> errno (0: done).
    std::map<std::string, int> run(unsigned layers, const std::vector<Attempt>& attempts) {
        const pid_t pid = fork();
        if (pid == 0) child(layers, attempts);
        close(report[1]); // the child's end: closed when the child is gone or starts a program
        report[1] = -1;
        std::map<std::string, int> results;
        EXPECT_GT(pid, 0);
        if (pid <= 0) return results;
        // The report is longer than the decoder's packets: read whole, as the packet it is.
        std::vector<uint8_t> packet(size_t(1) << 16);
        bool answered = true;
        for (int part = 0; part < 2 && answered; ++part) {
            pollfd p{report[0], POLLIN, 0};
            const ssize_t n = poll(&p, 1, 10000) == 1
                                  ? recv(report[0], packet.data(), packet.size(), 0)
                                  : -1;
            answered = n > 0;
            std::istringstream lines(answered ? std::string(packet.begin(), packet.begin() + n)
                                              : "");
            for (std::string line; std::getline(lines, line);) {
                const size_t eq = line.rfind('=');
                if (eq != std::string::npos)
                    results[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
                else if (line.rfind("held ", 0) == 0)
                    held = line.substr(5);
                else if (line.rfind("made ", 0) == 0 && std::stoi(line.substr(5)) > 0)
                    waitpid(std::stoi(line.substr(5)), nullptr, 0);
            }
        }
        if (!answered) kill(pid, SIGKILL); // stopped, or the program it started
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(answered) << "no answer: the child died or started a program";
        return results;
    }
    std::string held;
};

TEST_P(Sandbox, RefusesEveryForbiddenThingAndLeavesADecodeWhatItNeeds) {
    const unsigned layers = GetParam();
    const long abi = landlockAbi();
    if ((layers & kFiles) && abi < 1) GTEST_SKIP() << "the kernel has no Landlock";
    const std::vector<Attempt> attempts = forbidden();
    const std::map<std::string, int> results = run(layers, attempts);
    ASSERT_EQ(held, "11") << "a layer did not hold";
    for (const Attempt& a : attempts) {
        const bool refused = (a.refusedBy & kCalls & layers) ||
                             ((a.refusedBy & kFiles & layers) && abi >= a.landlockSince);
        if (!refused) continue;
        ASSERT_TRUE(results.count(a.what)) << a.what;
        EXPECT_NE(results.at(a.what), 0) << a.what << " was not refused";
    }
    EXPECT_TRUE(results.count("start a program") && results.at("start a program") != 0);
    for (const char* needed : {"read the picture", "look at the picture", "read its flags",
                               "grow the block to its bound", "grow the block"}) {
        ASSERT_TRUE(results.count(needed)) << needed;
        EXPECT_EQ(results.at(needed), 0) << needed;
    }
    // Nothing reached us: our memory and our error stream's flags are as they were.
    EXPECT_STREQ(canary, "untouch");
    EXPECT_EQ(fcntl(STDERR_FILENO, F_GETFL), errorFlags);
    const uint8_t* pixels = block.readable(size_t(3) << 20);
    ASSERT_NE(pixels, nullptr);
    size_t wrong = 0;
    for (size_t i = 0; i < (size_t(3) << 20); ++i) wrong += pixels[i] != blockByte(i);
    EXPECT_EQ(wrong, 0u);
    if (layers != kBoth) return;
    // Nothing changed on disk: the picture's bytes, mode and times, the folder's names.
    EXPECT_EQ(test::readBytes(picture), content);
    struct stat after {};
    ASSERT_EQ(stat(picture.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    if (kWritesFiltered) {
        EXPECT_EQ(std::filesystem::file_size(stranger), 0u);
    }
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"listener", "picture.bmp", "spare.bmp", "written.log"}));
}

// A system call made as another architecture makes it is no call a decode makes: it ends the
// process at once, as a crash does, in the parent and in a child alike.
TEST(SandboxEnd, ACallOfAnotherArchitectureEndsTheWholeProcess) {
    if (!test::foreignCallsAnswered()) GTEST_SKIP() << "this kernel runs no i386 calls";
    int loader[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, loader), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        RestrictFilesToNone();
        if (!RestrictCalls({.socket = loader[1]}).held || !RestrictChild(loader[1])) _exit(1);
        test::foreignGetpid();
        _exit(2);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 500 && (ended = waitpid(pid, &status, WNOHANG)) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(loader[0]);
    close(loader[1]);
    ASSERT_EQ(ended, pid) << "still running after 5 s";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << status;
}

// The probe of the kernel writes nothing to any stream a test reads, whatever the kernel makes
// of the call and whatever the build: a sanitizer's report of the fault would be read as the
// decoder's.
TEST(SandboxEnd, TheProbeForForeignCallsIsSilent) {
    const test::TempDir dir;
    const std::string log = dir.file("errors.txt");
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int logged = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(logged, 0);
    dup2(logged, STDERR_FILENO);
    close(logged);
    const bool faulted = test::trueInSilentChild([] {
        test::unansweredInterrupt();
        return true;
    });
    const bool probed = test::foreignCallsAnswered();
    dup2(saved, STDERR_FILENO);
    close(saved);
    EXPECT_FALSE(faulted);
    EXPECT_EQ(test::readBytes(log), Bytes{}) << "probed: " << probed;
}

INSTANTIATE_TEST_SUITE_P(Layers, Sandbox, ::testing::Values(kFiles, kCalls, kBoth),
                         [](const ::testing::TestParamInfo<Layer>& info) {
                             return std::string(info.param == kFiles   ? "Landlock"
                                                : info.param == kCalls ? "Seccomp"
                                                                       : "Both");
                         });

} // namespace
} // namespace tl
