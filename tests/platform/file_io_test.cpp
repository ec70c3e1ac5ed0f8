#include "platform/core/file_io.h"

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tl {
namespace {

namespace fs = std::filesystem;

// Every case runs with unnamed staging files and with named ones.
class FileIo : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        setUnnamedStagingForTests(GetParam());
        char tmpl[] = "/tmp/tl-fileio-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        setWriteLimitForTests(std::nullopt);
        setUnnamedStagingForTests(true);
        fs::remove_all(dir);
    }
    std::string at(const std::string& name) const { return dir + "/" + name; }
    static void put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static mode_t modeOf(const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mode & 07777;
    }
    // Names in the folder, so a test can see that nothing was left behind.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

    std::string dir;
};

TEST_P(FileIo, NewFileGetsDefaultModeLessUmask) {
    const mode_t old = ::umask(022);
    const WriteResult r = replaceFile(at("new.bin"), bytesOf("hello"));
    ::umask(old);
    ASSERT_TRUE(r.written()) << r.reason;
    EXPECT_EQ(get(at("new.bin")), "hello");
    EXPECT_EQ(modeOf(at("new.bin")), mode_t(0644));
    EXPECT_EQ(entries(), std::vector<std::string>{"new.bin"});
}

TEST_P(FileIo, ReplacedFileKeepsModeWithoutSpecialBits) {
    put(at("f"), "old contents that are longer");
    ::chmod(at("f").c_str(), 06751);
    ASSERT_TRUE(replaceFile(at("f"), bytesOf("new")).written());
    EXPECT_EQ(get(at("f")), "new"); // nothing of the longer old file is left
    EXPECT_EQ(modeOf(at("f")), mode_t(0751));
    EXPECT_EQ(entries(), std::vector<std::string>{"f"});
}

TEST_P(FileIo, WithoutOverwriteAnExistingFileIsUntouched) {
    put(at("f"), "keep");
    const WriteResult r = replaceFile(at("f"), bytesOf("new"), false);
    EXPECT_EQ(r.status, WriteStatus::Exists);
    EXPECT_EQ(get(at("f")), "keep");
    EXPECT_EQ(entries(), std::vector<std::string>{"f"});
    EXPECT_TRUE(replaceFile(at("g"), bytesOf("fresh"), false).written());
    EXPECT_EQ(get(at("g")), "fresh");
}

TEST_P(FileIo, ReadOnlyAndNonRegularTargetsAreRefused) {
    put(at("ro"), "keep");
    ::chmod(at("ro").c_str(), 0444);
    const WriteResult r = replaceFile(at("ro"), bytesOf("new"));
    EXPECT_EQ(r.status, WriteStatus::Failed);
    EXPECT_EQ(r.reason, "read-only");
    EXPECT_EQ(get(at("ro")), "keep");

    fs::create_directory(at("sub"));
    EXPECT_EQ(replaceFile(at("sub"), bytesOf("x")).status, WriteStatus::Failed);
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    EXPECT_EQ(replaceFile(at("pipe"), bytesOf("x")).status, WriteStatus::Failed);
    EXPECT_EQ(replaceFile(at("nofolder/x"), bytesOf("x")).status, WriteStatus::Failed);
}

TEST_P(FileIo, ALinkKeepsPointingAtTheReplacedFile) {
    fs::create_directory(at("real"));
    put(at("real/target"), "old");
    fs::create_symlink("real/target", at("link"));
    ASSERT_TRUE(replaceFile(at("link"), bytesOf("new")).written());
    EXPECT_TRUE(fs::is_symlink(at("link")));
    EXPECT_EQ(get(at("real/target")), "new");
    EXPECT_EQ(fs::directory_iterator(at("real"))->path().filename(), "target");
}

// Files the program names in a folder: a link there is replaced itself, never followed, and a
// link, even a dangling one, is an existing file.
TEST_P(FileIo, ReplacingALinkItselfTouchesNothingItPointsAt) {
    fs::create_directory(at("dest"));
    fs::create_directory(at("elsewhere"));
    put(at("elsewhere/target"), "old");
    fs::create_symlink("../elsewhere/target", at("dest/link"));
    fs::create_symlink("../elsewhere/new", at("dest/dangling"));
    const auto writeAt = [&](const char* name, const char* text, bool overwrite) {
        return replaceFile(at(std::string("dest/") + name), bytesOf(text), overwrite,
                           LinkAtPath::Replace);
    };

    for (const char* name : {"link", "dangling"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(writeAt(name, "kept out", false).status, WriteStatus::Exists);
        EXPECT_TRUE(fs::is_symlink(at(std::string("dest/") + name)));
    }
    const mode_t old = ::umask(022);
    ASSERT_TRUE(writeAt("link", "new", true).written());
    ASSERT_TRUE(writeAt("dangling", "fresh", true).written());
    ::umask(old);
    for (const auto& [name, text] : {std::pair{"link", "new"}, std::pair{"dangling", "fresh"}}) {
        const std::string path = at(std::string("dest/") + name);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << name;
        EXPECT_EQ(get(path), text);
        EXPECT_EQ(modeOf(path), 0644u) << name;
    }
    EXPECT_EQ(get(at("elsewhere/target")), "old");
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("elsewhere/new"))));
    EXPECT_EQ(std::distance(fs::directory_iterator(at("dest")), fs::directory_iterator()), 2);

    // A name that is no link is written as under the other rule.
    ASSERT_TRUE(writeAt("plain", "x", false).written());
    EXPECT_EQ(writeAt("plain", "y", false).status, WriteStatus::Exists);
    EXPECT_EQ(get(at("dest/plain")), "x");
}

// A held folder keeps receiving its files after its path was renamed and a link to another
// folder put in its place; only single entry names are taken.
TEST_P(FileIo, AHeldFolderIsWrittenWhateverBecomesOfItsPath) {
    fs::create_directory(at("dest"));
    fs::create_directory(at("other"));
    std::string reason;
    const std::optional<Folder> held = Folder::Open(at("dest"), reason);
    ASSERT_TRUE(held) << reason;
    fs::rename(at("dest"), at("moved"));
    fs::create_directory_symlink("other", at("dest"));
    EXPECT_FALSE(held->Has("a"));
    ASSERT_TRUE(replaceFileIn(*held, "a", bytesOf("one"), false).written());
    EXPECT_TRUE(held->Has("a"));
    EXPECT_EQ(replaceFileIn(*held, "a", bytesOf("two"), false).status, WriteStatus::Exists);
    ASSERT_TRUE(replaceFileIn(*held, "a", bytesOf("three"), true).written());
    EXPECT_EQ(get(at("moved/a")), "three");
    EXPECT_TRUE(fs::is_empty(at("other")));
    for (const char* name : {"", ".", "..", "x/a", "../a"}) {
        const WriteResult r = replaceFileIn(*held, name, bytesOf("no"), true);
        EXPECT_EQ(r.status, WriteStatus::Failed) << name;
        EXPECT_EQ(r.reason, "not a file name") << name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(at("moved")), fs::directory_iterator()), 1);
    EXPECT_FALSE(Folder::Open(at("missing"), reason));
    EXPECT_FALSE(reason.empty());
    put(at("file"), "");
    EXPECT_FALSE(Folder::Open(at("file"), reason));
}

TEST_P(FileIo, AFailedWriteLeavesTheOldFileAndNoStrayFile) {
    put(at("f"), "the old file");
    const std::vector<uint8_t> big(100000, 'x');
    setWriteLimitForTests(4096); // writing has started when the disk fills up
    const WriteResult r = replaceFile(at("f"), big);
    EXPECT_EQ(r.status, WriteStatus::Failed);
    EXPECT_NE(r.reason.find("space"), std::string::npos) << r.reason;
    EXPECT_EQ(get(at("f")), "the old file");
    EXPECT_EQ(entries(), std::vector<std::string>{"f"});
    setWriteLimitForTests(std::nullopt);
    EXPECT_TRUE(replaceFile(at("f"), big).written());
    EXPECT_EQ(fs::file_size(at("f")), big.size());
}

TEST_P(FileIo, ReadingTakesOnlyRegularFilesWithinTheCap) {
    put(at("f"), "12345");
    ReadResult r = readRegularFile(at("f"), 5);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), "12345");
    r = readRegularFile(at("f"), 4);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "too large");

    r = readRegularFile(at("missing"), 10);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.missing);

    // A FIFO without a writer must answer at once, not wait for one.
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    r = readRegularFile(at("pipe"), 10);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "not a regular file");
    r = readRegularFile("/dev/zero", 1 << 20);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "not a regular file");
    EXPECT_FALSE(readRegularFile(dir, 10).ok);

    put(at("empty"), "");
    r = readRegularFile(at("empty"), 10);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.bytes.empty());
}

// A save into the folder while another one is placing its file: the outer save's named staging
// file is held, so the inner save's sweep of the folder leaves it, and both files are written.
std::string gNestedDir;
WriteResult gNested;
void saveNested() {
    setBeforePlacingHookForTests(nullptr);
    gNested = replaceFile(gNestedDir + "/inner", std::vector<uint8_t>{'i'});
}

TEST_P(FileIo, ASaveKilledWhileStagingLeavesAFileTheNextSaveRemoves) {
    const std::vector<uint8_t> picture(5000, 'p');
    // A save killed just before its file is put in place, with named staging as on a file
    // system without unnamed files.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setUnnamedStagingForTests(false);
        setBeforePlacingHookForTests([] { ::raise(SIGKILL); });
        replaceFile(at("photo.png"), picture);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    std::vector<std::string> left = entries();
    ASSERT_EQ(left.size(), 1u);
    const std::string killed = left[0];
    EXPECT_EQ(killed.size(), 31u) << killed; // ".tessaloom-" 16 hex digits ".tmp"
    EXPECT_EQ(fs::file_size(at(killed)), picture.size());

    // What must stay: names not exactly a staging name, a link and a folder of a staging
    // name, and a staging file a running save holds (its lock on another open file).
    fs::create_directory(at("elsewhere"));
    put(at("elsewhere/target"), "theirs");
    fs::create_symlink("elsewhere/target", at(".tessaloom-0123456789abcdef.tmp"));
    fs::create_directory(at(".tessaloom-1111111111111111.tmp"));
    const std::vector<std::string> others = {
        ".tessaloom-0123456789ABCDEF.tmp", ".tessaloom-0123456789abcde.tmp",
        ".tessaloom-0123456789abcdef.tmp~", "tessaloom-0123456789abcdef.tmp"};
    for (const std::string& name : others) put(at(name), "keep");
    const std::string held = ".tessaloom-2222222222222222.tmp";
    put(at(held), "in work");
    const int heldFd = ::open(at(held).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(heldFd, 0);
    ASSERT_EQ(::flock(heldFd, LOCK_EX | LOCK_NB), 0);

    // The next save, itself interrupted by a save into the same folder.
    gNestedDir = dir;
    setBeforePlacingHookForTests(saveNested);
    ASSERT_TRUE(replaceFile(at("photo.png"), picture).written());
    setBeforePlacingHookForTests(nullptr);
    ASSERT_TRUE(gNested.written()) << gNested.reason;
    EXPECT_EQ(get(at("inner")), "i");
    EXPECT_EQ(fs::file_size(at("photo.png")), picture.size());

    EXPECT_FALSE(fs::exists(fs::symlink_status(at(killed))));
    EXPECT_TRUE(fs::is_symlink(at(".tessaloom-0123456789abcdef.tmp")));
    EXPECT_EQ(get(at("elsewhere/target")), "theirs");
    EXPECT_TRUE(fs::is_directory(at(".tessaloom-1111111111111111.tmp")));
    for (const std::string& name : others) EXPECT_EQ(get(at(name)), "keep") << name;
    EXPECT_EQ(get(at(held)), "in work");

    // Once no save holds it, it goes too.
    ::close(heldFd);
    ASSERT_TRUE(replaceFile(at("photo.png"), picture).written());
    EXPECT_FALSE(fs::exists(at(held)));
}

INSTANTIATE_TEST_SUITE_P(Staging, FileIo, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

} // namespace
} // namespace tl
