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
    c.BatchWorkers = 3;
    store.SaveStartupConfig(c);
    const std::vector<uint8_t> bytes = readAll(file);
    ASSERT_EQ(bytes.size(), 1058u + 32u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 256), "Beach" + std::string(251, ' '));
    std::vector<uint8_t> tail{'T', 'L', 'x', '1', 3, 0};
    tail.resize(32, 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 1058, bytes.end()), tail);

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
        c.BatchWorkers = 4; // no place for it: the bytes there are not ours
        store.SaveStartupConfig(c);
        const StartupConfigBytes written = encodeStartupConfig(c);
        std::copy(written.begin(), written.end(), bytes.begin());
        EXPECT_TRUE(readAll(file) == bytes);
        EXPECT_EQ(std::distance(fs::directory_iterator(program), fs::directory_iterator()), 1);
    }
}

// Files of older builds (the record alone) and of later ones (a tail whose other bytes are
// theirs, and more after it) load in this one and the other way round: each build reads what
// it knows and keeps the rest.
TEST_F(StartupConfigFileTest, TheTailIsReadWhereItIsAndKeptByBuildsThatDoNotKnowIt) {
    // An older build's file: the defaults of the tail; the close adds it.
    const StartupConfigBytes record = encodeStartupConfig(someRecord());
    writeAll(file, {record.begin(), record.end()});
    StartupConfig c;
    StartupConfigFile(program, user, messages).LoadStartupConfig(c);
    EXPECT_EQ(c, someRecord());
    c.BatchWorkers = 6;
    StartupConfigFile(program, user, messages).SaveStartupConfig(c);
    StartupConfig again;
    StartupConfigFile(program, user, messages).LoadStartupConfig(again);
    EXPECT_EQ(again.BatchWorkers, 6);
    // An older build closing over it writes the record alone and keeps what follows.
    StartupConfig older = someRecord();
    older.OutputName.assign("Older");
    const StartupConfigBytes olderRecord = encodeStartupConfig(older);
    ASSERT_TRUE(replaceFileStart(file, olderRecord.data(), olderRecord.size()).written());
    StartupConfigFile(program, user, messages).LoadStartupConfig(again);
    EXPECT_EQ(again.OutputName.trimmed(), "Older");
    EXPECT_EQ(again.BatchWorkers, 6);

    // A later build's file: its bytes in the tail and past it stay as they were.
    std::vector<uint8_t> later(record.begin(), record.end());
    std::vector<uint8_t> tail{'T', 'L', 'x', '1', 5, 0};
    for (uint8_t i = 6; i < 32; ++i) tail.push_back(uint8_t(0xC0 + i));
    later.insert(later.end(), tail.begin(), tail.end());
    for (int i = 0; i < 100; ++i) later.push_back(uint8_t(i));
    writeAll(file, later);
    StartupConfigFile store(program, user, messages);
    store.LoadStartupConfig(c);
    EXPECT_EQ(c.BatchWorkers, 5);
    c.BatchWorkers = 2;
    store.SaveStartupConfig(c);
    later[1058 + 4] = 2;
    EXPECT_TRUE(readAll(file) == later);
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
