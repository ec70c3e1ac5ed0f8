// The decoder program and our side of it: a parent that forks a process for each file, which
// ends with its file; a load fails alone when its process crashes, hangs, goes over its budget or
// answers nonsense; everything ends with the program that started it.
#include "engine/image_io/decoder/address_sanitizer.h"
#include "engine/image_io/decoder/decoder_client.h"
#include "engine/image_io/decoder/decoder_protocol.h"
#include "engine/image_io/image_loader.h"
#include "foreign_call.h"
#include "image_fixtures.h"
#include "loader_roads.h"
#include "temp_dir.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tl {
namespace {

using test::Bytes;
using namespace std::chrono_literals;

// True while any thread of the process runs: a killed process's leader turns zombie before
// its other threads are done, and those still hold its descriptors.
bool processLives(pid_t pid) {
    std::error_code ec;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream stat(task.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z')
            return true;
    }
    return false;
}

bool waitUntilGone(pid_t pid, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (processLives(pid))
        if (std::chrono::steady_clock::now() > end)
            return false;
        else
            std::this_thread::sleep_for(5ms);
    return true;
}

// The processes in the session the process leads (a decoder parent's and its children's), but
// the leader itself.
std::vector<pid_t> othersInSessionOf(pid_t leader) {
    std::vector<pid_t> found;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        if (pid != leader && getsid(pid) == leader && processLives(pid)) found.push_back(pid);
    }
    return found;
}

// The same, once there is one: the process a parent makes ready for the next file is asked for
// as a load ends, and may come a moment after it.
std::vector<pid_t> waitForOthersInSessionOf(pid_t leader, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::vector<pid_t> found = othersInSessionOf(leader);
    while (found.empty() && std::chrono::steady_clock::now() <= end) {
        std::this_thread::sleep_for(5ms);
        found = othersInSessionOf(leader);
    }
    return found;
}

// The whole content of a small file of /proc.
std::string procText(pid_t pid, const std::string& what) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + what, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// What a load could leak: descriptors, mappings of the shared block, child processes (zombies
// included).
struct Holdings {
    size_t descriptors = 0, blocks = 0, children = 0;
    bool operator==(const Holdings&) const = default;
};

Holdings holdings() {
    Holdings h;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++h.descriptors;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("memfd:tessaloom-pixels") != std::string::npos) ++h.blocks;
    const std::string self = std::to_string(getpid());
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(e.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string state, parent;
        rest >> state >> parent;
        if (parent == self) ++h.children;
    }
    return h;
}

// Our error stream goes into a file while it lives.
class CapturedErrors {
public:
    explicit CapturedErrors(std::string path) : path_(std::move(path)) {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int logged = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (logged >= 0) {
            dup2(logged, STDERR_FILENO);
            close(logged);
        }
    }
    ~CapturedErrors() { release(); }
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;
    // Our error stream back; what went into the file.
    std::string release() {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
        }
        std::ifstream in(path_, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

private:
    std::string path_;
    int saved_ = -1;
};

// Where descriptor fd of the process leads ("/dev/null", "pipe:[...]").
std::string descriptorTarget(pid_t pid, int fd) {
    std::error_code ec;
    return std::filesystem::read_symlink(
               "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec)
        .string();
}

class Decoder : public ::testing::Test {
public:
    test::TempDir dir;
    std::string make(const std::string& name, const Bytes& bytes) {
        return test::madeFile(dir, name, bytes);
    }
    std::string png(const std::string& name = "ok.png") {
        const std::string p = dir.file(name);
        EXPECT_TRUE(test::writeWithFreeImage(test::patternBitmap(5, 3), FIF_PNG, p));
        return p;
    }
};

LoadResult load(AsyncImageLoader& loader, const std::string& path, const std::string& ext,
                Bitmap32* into = nullptr) {
    Bitmap32 picture;
    loader.start(path, ext);
    return loader.collect(into ? *into : picture);
}

// The picture Decoder::png() writes, as a load must give it.
bool isThePng(const Bitmap32& got) {
    const Bitmap32 want = test::patternBitmap(5, 3);
    return got.width == want.width && got.height == want.height && got.pixels == want.pixels;
}

// A file of the path, open for reading while it lives, to hand a decoder.
struct Handed {
    int fd;
    explicit Handed(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Handed() {
        if (fd >= 0) close(fd);
    }
    Handed(const Handed&) = delete;
    Handed& operator=(const Handed&) = delete;
};

DecodeResult decode(DecoderClient& client, const std::string& extension, const Handed& file,
                    const uint8_t*& pixels, int64_t waitMs = 30000) {
    client.send(extension, file.fd, SteadyMs() + waitMs);
    return client.receive(pixels);
}

// Each file is decoded by a process of its own, which is gone once its file is read: a library
// that failed on a file leaves nothing behind for the next one.
TEST_F(Decoder, EachFileIsDecodedByAProcessOfItsOwn) {
    const std::string ok = png();
    AsyncImageLoader loader;
    EXPECT_EQ(loader.decoderProcess(), 0); // nothing before the first load
    const struct {
        std::string path, extension;
        bool read;
    } loads[] = {
        {ok, "png", true},
        {ok, "png", true},
        {make("empty.koa", {}), "koa", false}, // refused by its header check
        {make("bad.png", {1, 2, 3, 4}), "png", false},
        {ok, "png", true},
    };
    std::vector<pid_t> processes;
    for (const auto& l : loads) {
        Bitmap32 picture;
        const LoadResult r = load(loader, l.path, l.extension, &picture);
        EXPECT_EQ(r.ok, l.read) << l.path << ": " << r.reason;
        if (l.read) {
            EXPECT_TRUE(isThePng(picture));
        }
        const pid_t pid = loader.decoderProcess();
        loader.decoderUsage(); // its process has been reaped
        EXPECT_FALSE(processLives(pid)) << l.path;
        processes.push_back(pid);
    }
    std::sort(processes.begin(), processes.end());
    EXPECT_EQ(std::adjacent_find(processes.begin(), processes.end()), processes.end());
    // A file that is not there never reaches a decoder.
    EXPECT_FALSE(load(loader, dir.file("missing.png"), "png").ok);
}

// A decoder parent killed from outside is replaced by the next load that needs a process, and a
// process made for the next file that was killed meanwhile is replaced too.
TEST_F(Decoder, AKilledParentIsReplacedBeforeTheNextLoad) {
    const std::string ok = png();
    AsyncImageLoader loader;
    ASSERT_TRUE(load(loader, ok, "png").ok);
    const pid_t first = loader.decoderParentProcess();
    ASSERT_GT(first, 0);
    ASSERT_EQ(kill(first, SIGKILL), 0);
    ASSERT_TRUE(waitUntilGone(first));
    for (int i = 0; i < 3; ++i) {
        Bitmap32 picture;
        const LoadResult r = load(loader, ok, "png", &picture);
        EXPECT_TRUE(r.ok) << r.reason;
        EXPECT_TRUE(isThePng(picture));
    }
    const pid_t second = loader.decoderParentProcess();
    EXPECT_NE(second, first);
    // The process waiting for the next file, killed: the next load gets another.
    const std::vector<pid_t> waiting = waitForOthersInSessionOf(second);
    EXPECT_FALSE(waiting.empty());
    for (const pid_t pid : waiting) {
        kill(pid, SIGKILL);
        EXPECT_TRUE(waitUntilGone(pid));
    }
    Bitmap32 picture;
    const LoadResult r = load(loader, ok, "png", &picture);
    EXPECT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(isThePng(picture));
}

// Files that crash, hang or flood the libraries (found by fuzzing) fail their own load only.
// A Dr. Halo file, one line 62128 pixels wide, whose thousand line ends would take FreeImage's
// writes some 60 MB below its bitmap (found by fuzzing); it is refused unread now.
Bytes cutPastItsLines() {
    Bytes b{0xB0, 0xF2, 1, 0, 0, 0};
    for (int i = 0; i < 1000; ++i) b.insert(b.end(), {0, 0, 0});
    b.insert(b.end(), {0x2E, 0, 0xF2, 0xF2, 0x74, 0x69, 0x66, 0xF2, 0xF2, 0xF2, 0xF2});
    b.resize(b.size() + 0x2E, 0xF2);
    return b;
}

// A 4 x 4 indexed Photoshop file that claims ZIP compression, which DevIL's PSD reader does not
// know: it reads through a null pointer (found by fuzzing DevIL's road as an "act" file).
Bytes psdZipIndexed() {
    Bytes b{'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    test::put16be(b, 1); // channels
    test::put32be(b, 4); // height
    test::put32be(b, 4); // width
    test::put16be(b, 8); // bits
    test::put16be(b, 2); // indexed
    test::put32be(b, 768);
    b.resize(b.size() + 768, 0); // the palette
    test::put32be(b, 0);         // no resources
    test::put32be(b, 0);         // no layers
    test::put16be(b, 2);         // ZIP
    b.push_back(0);
    return b;
}

TEST_F(Decoder, RegressionFilesFailOnlyTheirOwnLoad) {
    // A Quake II texture cut short makes DevIL free its buffer twice; it is refused unread now.
    Bytes wal = test::walFile(8, 8, 7);
    wal.resize(130);
    // A Dr. Halo file whose runs overflow its lines makes FreeImage write outside its bitmap.
    Bytes cut(5323, 0);
    const std::pair<size_t, uint8_t> cutBytes[] = {
        {0, 3},    {1, 1},    {2, 4},    {4, 96},   {1731, 2}, {1735, 5}, {1737, 3}, {1738, 1},
        {2014, 2}, {2015, 3}, {2017, 5}, {2019, 3}, {2020, 4}, {2021, 5}, {2022, 1}, {2023, 2},
        {2024, 3}, {5137, 5}, {5139, 3}, {5140, 4}, {5141, 6}, {5322, 1}};
    for (const auto& [at, value] : cutBytes) cut[at] = value;
    // An ILBM with no BODY in reach keeps FreeImage seeking for ever; it is refused unread now.
    const Bytes iff{'F', 'O', 'R', 'M',  0,    0,    0, 0x3A, 'I', 'L',  'B',  'M',  'B',  'M',
                    'H', 'D', 0,   0,    0,    0x14, 0, 8,    0,   2,    0,    0,    0,    0,
                    1,   0,   0,   0x80, 0x4B, 0,    0, 1,    1,   0,    8,    0,    2,    'C',
                    'M', 'A', 'P', 0,    0,    0,    6, 1,    2,   3,    0xC8, 0x64, 0x32, 'B',
                    'O', 'D', 'Y', 0x30, 0,    0,    4, 0xA0, 0,   0x50, 0};
    // An MNG whose picture claims 60000 x 60000 (MNG has no header-only read): the decoder's
    // memory limit stops it.
    const Bytes bomb = test::mngFromPng(test::pngFile(60000, 60000, {}), 60000, 60000);
    const struct {
        std::string name;
        Bytes bytes;
        const char* reason; // part of the reason, when it is known
    } cases[] = {
        {"cut.wal", wal, "its format needs"},
        {"bad.cut", cut, ""},
        {"crash.cut", cutPastItsLines(), "does not hold what its format needs"},
        {"loop.iff", iff, "does not hold what its format needs"},
        {"bomb.mng", bomb, ""},
        {"crash.act", psdZipIndexed(), ""},
    };
    const std::string ok = png();
    AsyncImageLoader loader;
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const LoadResult r =
            load(loader, make(c.name, c.bytes), c.name.substr(c.name.find('.') + 1));
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.name << ": " << r.reason;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << c.name;
        Bitmap32 picture;
        const LoadResult after = load(loader, ok, "png", &picture);
        EXPECT_TRUE(after.ok) << c.name << ": " << after.reason;
        EXPECT_TRUE(isThePng(picture)) << c.name;
    }
}

// Our side, talking to a child that misbehaves as the extension asks: the load fails with the
// reason, the child is gone, and the next load is served.
TEST_F(Decoder, MisbehavingChildrenFailOnlyTheirOwnLoad) {
    const struct {
        std::string name;
        const char* reason;
    } cases[] = {
        {"hang", "The decoder timed out"},
        {"crash", "The decoder crashed (signal 11"},
        {"silent", "The decoder crashed (exit status 0)"},
        {"magic", "did not add up"},
        {"id", "did not add up"},
        {"reason", "did not add up"},
        {"short", "did not add up"},
        {"long", "did not add up"},
        {"unbacked", "did not add up"},
        {"negative", "did not add up"},
        {"huge", "did not add up"},
        {"depth", "did not add up"},
        {"bound", "did not add up"}, // a second report of its header: its own budget raised
    };
    const Handed any(make("any.bin", {1}));
    DecoderClient client(TL_FAKE_DECODER);
    for (const auto& c : cases) {
        const uint8_t* pixels = nullptr;
        // Only the hang waits out its deadline.
        const DecodeResult bad = decode(client, c.name, any, pixels, c.name == "hang" ? 300 : 30000);
        EXPECT_FALSE(bad.ok) << c.name;
        EXPECT_NE(bad.reason.find(c.reason), std::string::npos) << c.name << ": " << bad.reason;
        const pid_t pid = client.pid();
        client.lastUsage();
        EXPECT_FALSE(processLives(pid)) << c.name;
        for (const std::string good : {"good", "unasked"}) {
            const DecodeResult r = decode(client, good, any, pixels, 5000);
            ASSERT_TRUE(r.ok) << c.name << ", " << good << ": " << r.reason;
            EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 8),
                      (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}));
        }
    }
}

// What a decoder says reaches the report as text fit to show: valid UTF-8, no controls of
// either set, no marks that turn the text's direction.
TEST_F(Decoder, ReasonsReachTheReportAsCleanText) {
    const std::string file = make("control.png", Bytes{'c', 'o', 'n', 't', 'r', 'o', 'l'});
    AsyncImageLoader loader(std::string(TL_FAKE_DECODER));
    const LoadResult r = load(loader, file, "png");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, " [2J 31mgpj.exe\xEF\xBF\xBD\xEF\xBF\xBD");
}

// When the program that started them is killed, its decoders end too: the parent, the process
// waiting for a file, and one that is busy with a file.
TEST_F(Decoder, EndsWithTheProgramThatStartedIt) {
    const std::string ok = png();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        close(fds[0]);
        AsyncImageLoader idle;
        Bitmap32 picture;
        idle.start(ok, "png");
        const bool loaded = idle.collect(picture).ok;
        const Handed any(ok);
        DecoderClient busy(TL_FAKE_DECODER);
        busy.send("hang", any.fd, SteadyMs() + 60000);
        while (busy.pid() == 0) std::this_thread::sleep_for(1ms);
        const pid_t pids[3] = {loaded ? idle.decoderParentProcess() : 0, busy.parentPid(),
                               busy.pid()};
        if (write(fds[1], pids, sizeof pids) != sizeof pids) _exit(1);
        for (;;) pause();
    }
    close(fds[1]);
    pid_t pids[3] = {0, 0, 0};
    ASSERT_EQ(read(fds[0], pids, sizeof pids), ssize_t(sizeof pids));
    close(fds[0]);
    std::vector<pid_t> all(pids, pids + 3);
    for (const pid_t parent : {pids[0], pids[1]})
        for (const pid_t pid : waitForOthersInSessionOf(parent)) all.push_back(pid);
    for (const pid_t pid : all) ASSERT_GT(pid, 0);
    EXPECT_GE(all.size(), 5u); // each parent's process waiting for a file, the busy one
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    for (const pid_t pid : all) EXPECT_TRUE(waitUntilGone(pid)) << pid;
}

TEST_F(Decoder, AThousandLoadsLeaveNothingBehind) {
    const std::string ok = png();
    // A file a library fails on.
    const std::string failing = make("bad.png", {1, 2, 3, 4});
    ASSERT_FALSE(LoadImageFile(ok, "png").empty()); // the blocking form's decoder runs from here
    // A file's process is reaped just after its load: what is left settles (the same twice, with
    // the parent and the process made for the next file).
    const auto settled = [] {
        Holdings last = holdings();
        for (int i = 0; i < 200; ++i) {
            std::this_thread::sleep_for(10ms);
            const Holdings now = holdings();
            if (now == last && now.children == 2) break;
            last = now;
        }
        return last;
    };
    const Holdings before = settled();
    EXPECT_EQ(before.children, 2u); // the parent, and the process made for the next file
    int loaded = 0;
    for (int i = 1; i <= 1000; ++i) {
        if (i % 100 == 50) {
            EXPECT_TRUE(LoadImageFile(failing, "png").empty());
            continue;
        }
        loaded += isThePng(LoadImageFile(ok, "png"));
    }
    EXPECT_EQ(loaded, 990);
    EXPECT_EQ(settled(), before);
}

// The decoder parent and each process it makes run in the sandbox and can gain no privilege; a
// child has one more filter, the narrowing. Neither has a terminal: they share a session of
// their own, read and write /dev/null, and write their errors into a pipe. A child holds its
// socket, the block and its file and nothing more, and no process has anything of the
// program's environment.
TEST_F(Decoder, ServesFromInsideTheSandbox) {
    if (procText(getpid(), "status").find("Seccomp_filters:") == std::string::npos)
        GTEST_SKIP() << "no seccomp filters";
    const Handed file(png());
    DecoderClient client(TL_SANDBOXED_DECODER);
    client.send("wait", file.fd, SteadyMs() + 20000);
    // Until the child has set itself up and taken its file.
    while (client.pid() == 0 || descriptorTarget(client.pid(), 5) != dir.file("ok.png"))
        std::this_thread::sleep_for(1ms);
    const pid_t child = client.pid();
    const pid_t parent = client.parentPid();
    const struct {
        pid_t pid;
        const char* filters;
        std::vector<std::string> fds;
    } processes[] = {
        {parent, "1", {"/dev/null", "/dev/null", "pipe:", "socket:"}},
        {child, "2", {"/dev/null", "/dev/null", "pipe:", "socket:", "/memfd:tessaloom-pixels",
                      dir.file("ok.png")}},
    };
    for (const auto& p : processes) {
        const std::string status = procText(p.pid, "status");
        EXPECT_NE(status.find("\nSeccomp:\t2\n"), std::string::npos) << p.pid;
        EXPECT_NE(status.find(std::string("\nSeccomp_filters:\t") + p.filters + "\n"),
                  std::string::npos)
            << p.pid;
        EXPECT_NE(status.find("\nNoNewPrivs:\t1\n"), std::string::npos) << p.pid;
        EXPECT_NE(status.find("\nThreads:\t1\n"), std::string::npos) << p.pid;
        EXPECT_EQ(getsid(p.pid), parent);
        // The parent holds a request's descriptors for a moment, while it makes the next file's
        // process (asked for as this one took its file).
        std::vector<std::string> fds;
        for (int tries = 0; tries < 200 && (tries == 0 || fds.size() != p.fds.size()); ++tries) {
            if (tries > 0) std::this_thread::sleep_for(10ms);
            fds.clear();
            for (int fd = 0; fd < 64; ++fd) {
                const std::string target = descriptorTarget(p.pid, fd);
                if (!target.empty()) fds.push_back(target);
            }
        }
        ASSERT_EQ(fds.size(), p.fds.size()) << p.pid;
        for (size_t i = 0; i < fds.size(); ++i)
            EXPECT_EQ(fds[i].rfind(p.fds[i], 0), 0u) << p.pid << ": " << fds[i];
        // Its environment is the decoder's own: none of ours.
        std::string own;
        for (const char* setting : {"LD_BIND_NOW=1", "OMP_NUM_THREADS=1", "OMP_THREAD_LIMIT=1",
                                    "GLIBC_TUNABLES=glibc.malloc.hugetlb=1"})
            own += std::string(setting) + '\0';
        EXPECT_EQ(procText(p.pid, "environ"), own) << p.pid;
    }
    client.abandon();
}

// The largest mapping of the shared block in this process, in bytes.
size_t largestBlockMapping() {
    size_t largest = 0;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("memfd:tessaloom-pixels") == std::string::npos) continue;
        const size_t dash = line.find('-');
        const size_t space = line.find(' ');
        if (dash == std::string::npos || space == std::string::npos || space < dash) continue;
        const size_t from = std::stoull(line.substr(0, dash), nullptr, 16);
        const size_t to = std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
        largest = std::max(largest, to - from);
    }
    return largest;
}

// A child that grew the shared block far past what any picture needs (one without the call
// filter could) breaks no load: we map only what a picture needs, and the next child gets a
// block within the bound.
TEST_F(Decoder, ABlockGrownPastItsBoundBreaksNoLoad) {
    const std::string large = dir.file("large.png");
    const Bitmap32 big = test::patternBitmap(1024, 512); // 2 MiB of pixels, past the first grain
    ASSERT_TRUE(test::writeWithFreeImage(big, FIF_PNG, large));
    const Handed file(large);
    DecoderClient client(TL_SANDBOXED_DECODER);
    // The block as the child waiting on a "wait" file has it (grown first, when asked).
    const auto blockOfChild = [&](bool grow) {
        const pid_t before = client.pid();
        client.send("wait", file.fd, SteadyMs() + 20000);
        // Until the child has set itself up: its descriptor 4 the block.
        while (client.pid() == before ||
               descriptorTarget(client.pid(), 4).find("memfd:") == std::string::npos)
            std::this_thread::sleep_for(1ms);
        const std::string path = "/proc/" + std::to_string(client.pid()) + "/fd/4";
        struct stat st {};
        const int block = open(path.c_str(), O_RDWR | O_CLOEXEC);
        const bool reached = block >= 0 && fstat(block, &st) == 0;
        if (reached && grow) {
            EXPECT_EQ(ftruncate(block, off_t(5) << 30), 0);
        }
        if (block >= 0) close(block);
        client.abandon();
        return reached ? uint64_t(st.st_size) : UINT64_MAX;
    };
    if (blockOfChild(true) == UINT64_MAX)
        GTEST_SKIP() << "this system keeps us from the decoder's descriptors";
    const uint8_t* pixels = nullptr;
    const DecodeResult r = decode(client, "png", file, pixels);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + big.pixels.size()), big.pixels);
    EXPECT_LE(largestBlockMapping(), size_t(2) << 20);
    EXPECT_LE(blockOfChild(false), kMaxDecoderBlockBytes);
}

// Code a hostile file made a library run misbehaves inside the sandbox: what it tries is
// refused, or ends its process at once (the load fails, with the budget named where it went over
// one), and the next file's pixels are right whatever the last process did to itself.
TEST_F(Decoder, MisbehaviourInsideTheSandboxFailsOnlyItsLoad) {
    const Handed file(png());
    const std::string ours = "environ" + std::to_string(getpid());
    const std::string crash11 = "The decoder crashed (signal 11 ";
    const std::string foreign =
        test::foreignCallsAnswered() ? "The decoder crashed (signal 31 " : crash11;
    struct Case {
        std::string what;
        bool ok;
        std::string reason; // part of it
    };
    std::vector<Case> cases = {
        {"foreign", false, foreign},
        {"png", true, ""},
        {"unanswered", false, crash11},
        {"chatter", true, ""},
        {"passwd", true, ""},
        {ours, true, ""},
        {"init", true, ""},
        {"self", true, ""},
        {"dev", true, ""},
        {"fork", true, ""},
        {"thread", true, ""},
        {"code", true, ""},
        {"spoil", false, "The decoder crashed ("},
        {"png", true, ""},
        {"spin", false, "The decoder went over this file's budget of "},
        {"png", true, ""},
    };
#ifndef TL_ADDRESS_SANITIZER // no budget of memory there
    cases.push_back({"hog", false, "The decoder went over this file's budget of 256 MB of memory"});
    cases.push_back({"png", true, ""});
#endif
    CapturedErrors captured(dir.file("errors.txt"));
    std::vector<DecodeResult> results;
    std::vector<std::vector<uint8_t>> pictures;
    {
        DecoderClient client(TL_SANDBOXED_DECODER);
        for (const Case& c : cases) {
            const auto start = std::chrono::steady_clock::now();
            const uint8_t* pixels = nullptr;
            results.push_back(decode(client, c.what, file, pixels, 60000));
            const DecodeResult& r = results.back();
            pictures.emplace_back(r.ok ? std::vector<uint8_t>(pixels, pixels + size_t(r.width) *
                                                                              size_t(r.height) * 4)
                                       : std::vector<uint8_t>());
            EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << c.what;
        }
    }
    const std::string errors = captured.release();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const DecodeResult& r = results[i];
        EXPECT_EQ(r.ok, c.ok) << c.what << ": " << r.reason;
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.what << ": " << r.reason;
        if (!r.ok) continue;
        const std::vector<uint8_t> nines(4, 9);
        EXPECT_EQ(pictures[i], c.what == "png" ? test::patternBitmap(5, 3).pixels : nines)
            << c.what;
    }
    // 256 KiB of lines with a terminal's controls in them: what the pipe took of them is read,
    // and only the first kMaxErrorBytes are passed on, each control a '?', then a notice. No
    // other process said anything.
    const std::string line = "chatter ?]0;title??[2J?? end\n"; // 29 bytes
    std::string want;
    for (size_t i = 0; i < DecoderClient::kMaxErrorBytes / 29; ++i) want += line;
    want += line.substr(0, DecoderClient::kMaxErrorBytes % 29) + "\n";
    want += "tessaloom_decoder: further messages dropped\n";
    const auto differ = std::mismatch(errors.begin(), errors.end(), want.begin(), want.end());
    EXPECT_TRUE(errors == want) << "from byte " << (differ.first - errors.begin()) << " of "
                                << errors.size() << " (" << want.size() << " wanted): \""
                                << errors.substr(size_t(differ.first - errors.begin()), 60) << "\"";
}

// On a kernel without Landlock and seccomp filters the decoder decodes as it did before them,
// and says so on the error stream once, however many processes it makes.
TEST_F(Decoder, WithoutTheKernelsSandboxDecodesAndSaysSoOnce) {
    const std::string ok = png();
    const std::string failing = make("bad.png", {1, 2, 3, 4});
    CapturedErrors captured(dir.file("errors.txt"));
    std::vector<bool> read;
    {
        AsyncImageLoader loader{std::string(TL_OLD_KERNEL_DECODER)};
        for (const std::string& path : {ok, failing, ok}) {
            Bitmap32 picture;
            read.push_back(load(loader, path, "png", &picture).ok && isThePng(picture));
        }
    }
    const std::string errors = captured.release();
    EXPECT_EQ(read, (std::vector<bool>{true, false, true}));
    size_t notices = 0;
    for (size_t at = 0; (at = errors.find("decoded without a sandbox", at)) != std::string::npos;
         ++at)
        ++notices;
    EXPECT_EQ(notices, 1u) << errors;
}

// The asynchronous form: storage kept from one load to the next of the same size, a start that
// replaces the load in flight, cancel, and collect without a start. On both roads.
class AsyncLoader : public ::testing::TestWithParam<bool> {
public:
    test::TempDir dir;
};

TEST_P(AsyncLoader, StartCollectAndCancel) {
    const Bitmap32 a = test::patternBitmap(6, 4), b = test::patternBitmap(4, 6);
    const std::string pathA = dir.file("a.png"), pathB = dir.file("b.bmp");
    ASSERT_TRUE(test::writeWithFreeImage(a, FIF_PNG, pathA));
    ASSERT_TRUE(test::writeWithFreeImage(b, FIF_BMP, pathB));
    AsyncImageLoader loader(GetParam());
    Bitmap32 picture;
    EXPECT_FALSE(loader.pending());
    EXPECT_FALSE(loader.collect(picture).ok);
    loader.start(pathA, "png");
    EXPECT_TRUE(loader.pending());
    LoadResult r = loader.collect(picture);
    EXPECT_FALSE(loader.pending());
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(picture.pixels, a.pixels);
    EXPECT_EQ(r.bpp, 24);
    // Same size: the same storage, new pixels.
    const uint8_t* storage = picture.pixels.data();
    loader.start(pathB, "bmp");
    ASSERT_TRUE(loader.collect(picture).ok);
    EXPECT_EQ(picture.pixels.data(), storage);
    EXPECT_EQ(picture.width, 4);
    EXPECT_EQ(picture.pixels, b.pixels);
    // A second start replaces the first; a failure leaves the bitmap as it was.
    loader.start(pathA, "png");
    loader.start(dir.file("missing.png"), "png");
    EXPECT_FALSE(loader.collect(picture).ok);
    EXPECT_EQ(picture.pixels, b.pixels);
    // Cancelled loads give nothing; the next load works.
    loader.start(pathA, "png");
    loader.cancel();
    EXPECT_FALSE(loader.pending());
    EXPECT_FALSE(loader.collect(picture).ok);
    loader.start(pathA, "png");
    ASSERT_TRUE(loader.collect(picture).ok);
    EXPECT_EQ(picture.pixels, a.pixels);
}

// The size a file's header declares, known before its pixels are collected: through the
// decoder, for a file whose header gives it; never for a load in this process, a file that is
// not there, or one whose header the checks refuse.
TEST_P(AsyncLoader, DeclaredSizeComesBeforeThePixels) {
    const Bitmap32 a = test::patternBitmap(6, 4);
    const std::string path = dir.file("a.png");
    ASSERT_TRUE(test::writeWithFreeImage(a, FIF_PNG, path));
    const Bytes whole = test::readBytes(path);
    const std::string cut = test::madeFile(dir, "cut.png", Bytes(whole.begin(), whole.begin() + 20));
    AsyncImageLoader loader(GetParam());
    Bitmap32 picture;
    loader.start(path, "png");
    const auto size = loader.declaredSize();
    if (GetParam()) {
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(*size, std::make_pair(int64_t(6), int64_t(4)));
    } else {
        EXPECT_FALSE(size.has_value());
    }
    EXPECT_TRUE(loader.collect(picture).ok);
    for (const std::string& refused : {dir.file("missing.png"), cut}) {
        loader.start(refused, "png");
        EXPECT_FALSE(loader.declaredSize().has_value()) << refused;
        EXPECT_FALSE(loader.collect(picture).ok) << refused;
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, AsyncLoader, ::testing::Values(true, false), test::roadName);

// The DevIL road decodes in memory: a load leaves nothing in the temporary folder, not even the
// private folder that an intermediate file would need.
TEST_F(Decoder, DevilLoadsWriteNoFile) {
    const std::string sgi = dir.file("a.sgi");
    ASSERT_TRUE(test::writeWithDevil(test::patternBitmap(5, 3), IL_SGI, sgi));
    test::TempDir tmp;
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", tmp.path().c_str(), 1); // the decoder started below sees it
    {
        AsyncImageLoader loader;
        Bitmap32 picture;
        loader.start(sgi, "sgi");
        EXPECT_TRUE(loader.collect(picture).ok);
    }
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

} // namespace
} // namespace tl
