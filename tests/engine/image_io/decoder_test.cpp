// The decoder program and our side of it: one program for many loads, replaced whenever it
// crashes, hangs or answers nonsense, gone with its loader and with the program that started it.
#include "decoder_crash_file.h"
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

TEST_F(Decoder, OneProgramServesEveryLoadAndEndsWithItsLoader) {
    const std::string ok = png();
    pid_t pid = 0;
    {
        AsyncImageLoader loader;
        EXPECT_EQ(loader.decoderProcess(), 0); // started by the first load, not before
        ASSERT_TRUE(load(loader, ok, "png").ok);
        pid = loader.decoderProcess();
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(load(loader, ok, "png").ok);
        EXPECT_FALSE(load(loader, dir.file("missing.png"), "png").ok);
        EXPECT_FALSE(load(loader, make("empty.koa", {}), "koa").ok); // refused unread
        EXPECT_TRUE(load(loader, ok, "png").ok);
        EXPECT_EQ(loader.decoderProcess(), pid);
        // A library that failed on a file may be left damaged: the next load gets a new decoder.
        EXPECT_FALSE(load(loader, make("bad.png", {1, 2, 3, 4}), "png").ok);
        EXPECT_FALSE(processLives(pid));
        EXPECT_TRUE(load(loader, ok, "png").ok);
        EXPECT_NE(loader.decoderProcess(), pid);
        pid = loader.decoderProcess();
    }
    EXPECT_FALSE(processLives(pid));
}

TEST_F(Decoder, AKilledProgramIsReplacedBeforeTheNextLoad) {
    const std::string ok = png();
    AsyncImageLoader loader;
    ASSERT_TRUE(load(loader, ok, "png").ok);
    const pid_t first = loader.decoderProcess();
    ASSERT_EQ(kill(first, SIGKILL), 0);
    ASSERT_TRUE(waitUntilGone(first));
    Bitmap32 picture;
    const LoadResult r = load(loader, ok, "png", &picture);
    EXPECT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(isThePng(picture));
    EXPECT_NE(loader.decoderProcess(), first);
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
        {"crash.act", test::psdZipIndexed(), ""},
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

// Our side, talking to a program that misbehaves as the path's name asks.
TEST_F(Decoder, MisbehavingProgramsAreStoppedAndReplaced) {
    const struct {
        std::string name;
        const char* reason;
    } cases[] = {
        {"hang", "The decoder timed out"},
        {"crash", "The decoder crashed"},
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
    };
    DecoderClient client(TL_FAKE_DECODER);
    auto request = [&](const std::string& name, int64_t wait, const uint8_t*& pixels) {
        DecodeResult r;
        if (!client.send("png", "/nowhere/" + name, r.reason)) return r;
        return client.receive(SteadyMs() + wait, pixels);
    };
    for (const auto& c : cases) {
        const uint8_t* pixels = nullptr;
        // Only the hang waits out its deadline (a sanitizer's crash report takes a while).
        const DecodeResult bad = request(c.name, c.name == "hang" ? 300 : 30000, pixels);
        EXPECT_FALSE(bad.ok) << c.name;
        EXPECT_NE(bad.reason.find(c.reason), std::string::npos) << c.name << ": " << bad.reason;
        EXPECT_EQ(client.pid(), 0) << c.name; // stopped
        const DecodeResult good = request("good", 5000, pixels);
        ASSERT_TRUE(good.ok) << c.name << ": " << good.reason;
        EXPECT_EQ(good.width, 2);
        EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 8),
                  (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}));
    }
    // An answer nobody asked for: the next request goes to a new program.
    const uint8_t* pixels = nullptr;
    ASSERT_TRUE(request("unasked", 5000, pixels).ok);
    const pid_t chatty = client.pid();
    std::this_thread::sleep_for(50ms); // the second answer arrives
    EXPECT_TRUE(request("good", 5000, pixels).ok);
    EXPECT_NE(client.pid(), chatty);
}

// When the program that started them is killed, its decoders end too: an idle one and one that
// is busy with a file.
TEST_F(Decoder, EndsWithTheProgramThatStartedIt) {
    const std::string ok = png();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        AsyncImageLoader idle;
        Bitmap32 picture;
        idle.start(ok, "png");
        const bool loaded = idle.collect(picture).ok;
        DecoderClient busy(TL_FAKE_DECODER);
        std::string reason;
        busy.send("png", "/nowhere/hang", reason);
        const pid_t pids[2] = {loaded ? idle.decoderProcess() : 0, busy.pid()};
        if (write(fds[1], pids, sizeof pids) != sizeof pids) _exit(1);
        for (;;) pause();
    }
    close(fds[1]);
    pid_t pids[2] = {0, 0};
    ASSERT_EQ(read(fds[0], pids, sizeof pids), ssize_t(sizeof pids));
    close(fds[0]);
    ASSERT_GT(pids[0], 0);
    ASSERT_GT(pids[1], 0);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(waitUntilGone(pids[0]));
    EXPECT_TRUE(waitUntilGone(pids[1]));
}

TEST_F(Decoder, AThousandLoadsLeaveNothingBehind) {
    const std::string ok = png();
    // A file a library fails on: the decoder ends and the next load starts another.
    const std::string failing = make("bad.png", {1, 2, 3, 4});
    ASSERT_FALSE(LoadImageFile(ok, "png").empty()); // the blocking form's decoder runs from here
    const Holdings before = holdings();
    EXPECT_EQ(before.children, 1u);
    int loaded = 0;
    for (int i = 1; i <= 1000; ++i) {
        if (i % 100 == 50) {
            EXPECT_TRUE(LoadImageFile(failing, "png").empty());
            continue;
        }
        loaded += isThePng(LoadImageFile(ok, "png"));
    }
    EXPECT_EQ(loaded, 990);
    EXPECT_EQ(holdings(), before);
}

// The decoder that serves the loads runs in the sandbox: each of its threads (the one that
// watches the loader too) is under the call filter, and it can gain no privilege. It has no
// terminal: it leads a session of its own, reads and writes /dev/null, and its error stream is
// a pipe.
TEST_F(Decoder, ServesFromInsideTheSandbox) {
    std::ifstream self("/proc/self/status");
    const std::string own((std::istreambuf_iterator<char>(self)), {});
    if (own.find("Seccomp_filters:") == std::string::npos) GTEST_SKIP() << "no seccomp filters";
    AsyncImageLoader loader;
    ASSERT_TRUE(load(loader, png(), "png").ok);
    const std::string tasks = "/proc/" + std::to_string(loader.decoderProcess()) + "/task";
    size_t threads = 0;
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        ++threads;
        std::ifstream in(task.path() / "status");
        const std::string status((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(status.find("\nSeccomp:\t2\n"), std::string::npos) << task.path();
        EXPECT_NE(status.find("\nNoNewPrivs:\t1\n"), std::string::npos) << task.path();
    }
    EXPECT_EQ(threads, 2u);
    const pid_t pid = loader.decoderProcess();
    EXPECT_EQ(getsid(pid), pid);
    EXPECT_EQ(descriptorTarget(pid, 0), "/dev/null");
    EXPECT_EQ(descriptorTarget(pid, 1), "/dev/null");
    EXPECT_EQ(descriptorTarget(pid, 2).rfind("pipe:", 0), 0u) << descriptorTarget(pid, 2);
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

// A decoder that grew the shared block far past what any picture needs (one without the call
// filter could) breaks no load: it and we map only what a picture needs, so a larger picture
// still fits the decoder's address space, and the next decoder gets a block of its own.
TEST_F(Decoder, ABlockGrownPastItsBoundBreaksNoLoad) {
    const std::string small = png();
    const std::string large = dir.file("large.png");
    const Bitmap32 big = test::patternBitmap(1024, 512); // 2 MiB of pixels, past the first grain
    ASSERT_TRUE(test::writeWithFreeImage(big, FIF_PNG, large));
    AsyncImageLoader loader;
    ASSERT_TRUE(load(loader, small, "png").ok);
    const pid_t first = loader.decoderProcess();
    const std::string blockPath = "/proc/" + std::to_string(first) + "/fd/4";
    {
        const int block = open(blockPath.c_str(), O_RDWR | O_CLOEXEC);
        if (block < 0 && (errno == EACCES || errno == EPERM))
            GTEST_SKIP() << "this system keeps us from the decoder's descriptors";
        ASSERT_GE(block, 0) << std::strerror(errno);
        EXPECT_EQ(ftruncate(block, off_t(5) << 30), 0);
        close(block);
    }
    Bitmap32 picture;
    LoadResult r = load(loader, large, "png", &picture);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(picture.pixels, big.pixels);
    EXPECT_EQ(loader.decoderProcess(), first);
    EXPECT_LE(largestBlockMapping(), size_t(2) << 20);
    ASSERT_EQ(kill(first, SIGKILL), 0);
    ASSERT_TRUE(waitUntilGone(first));
    r = load(loader, small, "png", &picture);
    EXPECT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(isThePng(picture));
    struct stat st {};
    ASSERT_EQ(stat(("/proc/" + std::to_string(loader.decoderProcess()) + "/fd/4").c_str(), &st), 0);
    EXPECT_LE(uint64_t(st.st_size), kMaxDecoderBlockBytes);
}

// Code a hostile file made a library run misbehaves inside the sandbox: the load fails at once
// (the decoder is not held up), and the next load is served.
TEST_F(Decoder, MisbehaviourInsideTheSandboxFailsOnlyItsLoad) {
    CapturedErrors captured(dir.file("errors.txt"));
    std::map<std::string, DecodeResult> results;
    {
        DecoderClient client(TL_SANDBOXED_DECODER);
        for (const std::string name : {"foreign", "good", "unanswered", "chatter", "again"}) {
            const auto start = std::chrono::steady_clock::now();
            DecodeResult& r = results[name];
            const uint8_t* pixels = nullptr;
            if (client.send("png", "/nowhere/" + name, r.reason))
                r = client.receive(SteadyMs() + 20000, pixels);
            EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << name;
        }
    }
    const std::string errors = captured.release();
    // A call of another architecture ends the whole decoder, the thread watching us included;
    // where the kernel runs no such calls, it faults as the unanswered interrupt does. Either
    // way the decoder's end puts nothing on the error stream beyond what it wrote itself.
    const std::string endedBy = test::foreignCallsAnswered() ? "signal 31 " : "signal 11 ";
    for (const std::string name : {"foreign", "unanswered"}) {
        EXPECT_FALSE(results[name].ok) << name;
        EXPECT_NE(results[name].reason.find("The decoder crashed (" +
                                            (name == "foreign" ? endedBy : "signal 11 ")),
                  std::string::npos)
            << name << ": " << results[name].reason;
    }
    EXPECT_TRUE(results["good"].ok);
    EXPECT_TRUE(results["again"].ok);
    // 256 KiB of lines with a terminal's controls in them: what the pipe took of them is read,
    // and only the first kMaxErrorBytes are passed on, each control a '?', then a notice.
    EXPECT_TRUE(results["chatter"].ok);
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
// and says so on the error stream once for its loader, however often it is replaced.
TEST_F(Decoder, WithoutTheKernelsSandboxDecodesAndSaysSoOnce) {
    const std::string ok = png();
    const std::string failing = make("bad.png", {1, 2, 3, 4});
    const std::string log = dir.file("errors.txt");
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int logged = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(logged, 0);
    dup2(logged, STDERR_FILENO);
    close(logged);
    std::vector<pid_t> pids;
    std::vector<bool> read;
    {
        DecoderClient client(TL_OLD_KERNEL_DECODER);
        for (const std::string& path : {ok, failing, ok}) {
            const uint8_t* pixels = nullptr;
            DecodeResult r;
            if (client.send("png", path, r.reason)) r = client.receive(SteadyMs() + 30000, pixels);
            read.push_back(r.ok && std::vector<uint8_t>(pixels, pixels + 5 * 3 * 4) ==
                                       test::patternBitmap(5, 3).pixels);
            pids.push_back(client.pid());
        }
    }
    dup2(saved, STDERR_FILENO);
    close(saved);
    EXPECT_EQ(read, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(pids[1], 0); // the library failed: that decoder ended, the next is another
    std::ifstream in(log);
    std::string line;
    size_t notices = 0;
    while (std::getline(in, line))
        notices += line.find("decoded without a sandbox") != std::string::npos;
    EXPECT_EQ(notices, 1u);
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
