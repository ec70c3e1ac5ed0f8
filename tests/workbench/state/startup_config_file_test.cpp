#include "workbench/state/startup_config_file.h"

#include "../fakes.h"
#include "platform/core/file_io.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace tl {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A program folder and a user configuration folder of the test's own.
class StartupConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        program = dir.path().toStdString() + "/program";
        user = dir.path().toStdString() + "/config/tessaloom";
        fs::create_directories(program);
        file = program + "/tlStart.up";
    }

    StartupConfig someRecord() const {
        StartupConfig c = defaultStartupConfig("/somewhere");
        c.OutputName.assign("Trip");
        c.FormatIndex = 9;
        c.Maximized = -1;
        c.SplitBs13 = 42;
        c.ShowDestination = 0;
        return c;
    }
    // someRecord() followed by bytes of a pattern up to `size`.
    std::vector<uint8_t> recordWithTail(size_t size) const {
        std::vector<uint8_t> bytes(size);
        const StartupConfigBytes record = encodeStartupConfig(someRecord());
        std::copy(record.begin(), record.end(), bytes.begin());
        for (size_t i = record.size(); i < size; ++i) bytes[i] = uint8_t((i * 131) >> 3);
        return bytes;
    }

    QTemporaryDir dir;
    std::string program, user, file;
    test::CallLog log;
    test::FakeMessages messages{log};
};

TEST_F(StartupConfigFileTest, FirstStartGivesDefaultsAndAnEmptyFileThenTheRecord) {
    StartupConfigFile store(program, user, messages);
    EXPECT_EQ(store.path(), file);
    StartupConfig c = someRecord();
    store.LoadStartupConfig(c);
    EXPECT_EQ(c, defaultStartupConfig(program));
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);

    c.OutputName.assign("Beach");
    store.SaveStartupConfig(c);
    const std::vector<uint8_t> bytes = readAll(file);
    ASSERT_EQ(bytes.size(), 1058u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 256), "Beach" + std::string(251, ' '));

    // The next start reads back exactly what the close wrote.
    StartupConfig again;
    StartupConfigFile(program, user, messages).LoadStartupConfig(again);
    EXPECT_EQ(again, c);
}

TEST_F(StartupConfigFileTest, EmptyFileCountsAsMissing) {
    writeAll(file, {});
    StartupConfig c = someRecord();
    StartupConfigFile(program, user, messages).LoadStartupConfig(c);
    EXPECT_EQ(c, defaultStartupConfig(program));
    EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(StartupConfigFileTest, ShortFileIsDamaged) {
    for (size_t size : {size_t(1), size_t(1057)}) {
        SCOPED_TRACE(size);
        writeAll(file, std::vector<uint8_t>(size, 'x'));
        messages.expect(QStringLiteral("Configuration data file is corrupted\nValues will be "
                                       "initilized"),
                        MessageIcon::Exclamation, QStringLiteral("Dravik Tessaloom"));
        StartupConfig c = someRecord();
        StartupConfigFile(program, user, messages).LoadStartupConfig(c);
        EXPECT_EQ(c, defaultStartupConfig(program));
        EXPECT_EQ(fs::file_size(file), 0u); // removed and made again, empty
    }
}

// A file of any length: the record is its first bytes, and a close rewrites them and keeps the
// rest, also several megabytes of it (more than any cap a whole read would take).
TEST_F(StartupConfigFileTest, ALongerFileGivesItsRecordAndKeepsItsTail) {
    for (const size_t size : {size_t(2000), (size_t(3) << 20) + 12345}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> bytes = recordWithTail(size);
        writeAll(file, bytes);

        StartupConfigFile store(program, user, messages);
        StartupConfig c;
        store.LoadStartupConfig(c);
        EXPECT_EQ(c, someRecord());

        c.OutputName.assign("Other");
        store.SaveStartupConfig(c);
        const StartupConfigBytes written = encodeStartupConfig(c);
        std::copy(written.begin(), written.end(), bytes.begin());
        EXPECT_TRUE(readAll(file) == bytes);
        EXPECT_EQ(std::distance(fs::directory_iterator(program), fs::directory_iterator()), 1);
    }
}

std::string gShortenedPath;

// A tail that cannot be read whole, or a write that fails in it, leaves the old file: never
// the new record on a cut tail.
TEST_F(StartupConfigFileTest, ATailThatCannotBeCopiedWholeLeavesTheOldFile) {
    const std::vector<uint8_t> bytes = recordWithTail(300000);
    StartupConfig c = someRecord();
    c.OutputName.assign("Lost");
    gShortenedPath = file;
    for (const bool unnamedStaging : {true, false}) {
        SCOPED_TRACE(unnamedStaging);
        setUnnamedStagingForTests(unnamedStaging);
        writeAll(file, bytes);
        setWriteLimitForTests(200000); // the disk fills up inside the tail
        StartupConfigFile(program, user, messages).SaveStartupConfig(c);
        setWriteLimitForTests(std::nullopt);
        EXPECT_TRUE(readAll(file) == bytes);

        // Someone cuts the old file while it is being copied.
        setBeforePlacingHookForTests([] { fs::resize_file(gShortenedPath, 5000); });
        StartupConfigFile(program, user, messages).SaveStartupConfig(c);
        setBeforePlacingHookForTests(nullptr);
        EXPECT_TRUE(readAll(file) == std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5000));
        EXPECT_EQ(std::distance(fs::directory_iterator(program), fs::directory_iterator()), 1);
    }
    setUnnamedStagingForTests(true);
}

TEST_F(StartupConfigFileTest, UnwritableProgramFolderUsesTheUserFolder) {
    // A program folder that cannot be written (here: one that does not exist).
    const std::string installed = dir.path().toStdString() + "/usr/bin";
    StartupConfigFile store(installed, user, messages);
    EXPECT_EQ(store.path(), user + "/tlStart.up");
    StartupConfig c;
    store.LoadStartupConfig(c);
    EXPECT_EQ(c, defaultStartupConfig(installed)); // the defaults still name the program's folder
    EXPECT_TRUE(fs::exists(user + "/tlStart.up"));

    const StartupConfig saved = someRecord();
    store.SaveStartupConfig(saved);
    StartupConfig again;
    StartupConfigFile(installed, user, messages).LoadStartupConfig(again);
    EXPECT_EQ(again, saved);
}

TEST_F(StartupConfigFileTest, FailedWriteLeavesTheOldFile) {
    const StartupConfigBytes old = encodeStartupConfig(someRecord());
    writeAll(file, {old.begin(), old.end()});
    StartupConfigFile store(program, user, messages);
    StartupConfig c;
    store.LoadStartupConfig(c);
    c.OutputName.assign("Lost");
    setWriteLimitForTests(100);
    store.SaveStartupConfig(c);
    setWriteLimitForTests(std::nullopt);
    EXPECT_EQ(readAll(file), std::vector<uint8_t>(old.begin(), old.end()));
}

TEST_F(StartupConfigFileTest, SomethingElseAtThePathIsLeftAlone) {
    fs::create_directory(file); // a folder where the file should be
    StartupConfigFile store(program, user, messages);
    StartupConfig c = someRecord();
    store.LoadStartupConfig(c);
    EXPECT_EQ(c, defaultStartupConfig(program));
    store.SaveStartupConfig(c);
    EXPECT_TRUE(fs::is_directory(file));
}

} // namespace
} // namespace tl
