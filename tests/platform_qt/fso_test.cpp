/*
 * Tests the path helpers of the object returned by FSO() and its checks on real files. The helpers
 * split a path string into file name, extension and parent folder by its text alone. FileExists,
 * FolderExists and GetFile tell regular files apart from folders, named pipes and missing entries.
 * Each test that touches the disk builds its files in a QTemporaryDir, so every run starts from an
 * empty folder that is removed afterwards.
 */
#include "platform/qt/fso.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tl {
namespace {

// One row of expectations: a path and what each of the three name helpers should return for it,
// with empty text wherever that part is absent.
struct NameCase {
    const char* path;
    const char* fileName;
    const char* extension;
    const char* parent;
};

TEST(Fso, NamePartsOfPaths) {
    // A leading dot counts like any other, so ".hidden" has the extension "hidden". A dot at the
    // very end, as in "ends.", gives an empty extension. The root and empty text give empty parts
    // throughout.
    const NameCase cases[] = {
        {"/home/ann/Beach.JPG", "Beach.JPG", "JPG", "/home/ann"},
        {"/home/ann/notes", "notes", "", "/home/ann"},                     // no extension
        {"/home/ann.v2/notes", "notes", "", "/home/ann.v2"},               // dot in a folder
        {"/home/ann/archive.tar.gz", "archive.tar.gz", "gz", "/home/ann"}, // last dot counts
        {"/home/ann/.hidden", ".hidden", "hidden", "/home/ann"},
        {"/home/ann/ends.", "ends.", "", "/home/ann"},
        {"/home/ann/pics/", "pics", "", "/home/ann"}, // trailing separator
        {"/home//ann//b.png", "b.png", "png", "/home//ann"},
        {"/a.png", "a.png", "png", "/"},                      // directly in the root
        {"/", "", "", ""},                                    // the root
        {"", "", "", ""},                                     // empty text
        {"b.png", "b.png", "png", ""},                        // one component
        {"rel/dir/c d é.tif", "c d é.tif", "tif", "rel/dir"}, // blanks, accents
    };
    const FileSystemObject& fso = FSO();
    for (const NameCase& c : cases) {
        // All rows share one loop, so the path is attached to any failure to show which row broke.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fso.GetFileName(c.path), c.fileName);
        EXPECT_EQ(fso.GetExtensionName(c.path), c.extension);
        EXPECT_EQ(fso.GetParentFolderName(c.path), c.parent);
    }
}

TEST(Fso, ExistenceTellsFilesFromFolders) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    const std::string file = root + "/pic ü.png";
    const std::string folder = root + "/sub folder";
    // The temporary stream is flushed and closed at the end of this statement, so the five-byte
    // file exists before the checks run.
    std::ofstream(file) << "12345";
    std::filesystem::create_directory(folder);
    const std::string fifo = root + "/pipe.png";
    // A named pipe with a picture extension, which is not a regular file.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    const FileSystemObject& fso = FSO();
    EXPECT_TRUE(fso.FileExists(file));
    EXPECT_FALSE(fso.FolderExists(file));
    EXPECT_TRUE(fso.FolderExists(folder));
    // A trailing separator on a folder path is still accepted.
    EXPECT_TRUE(fso.FolderExists(folder + "/"));
    EXPECT_FALSE(fso.FileExists(folder));
    EXPECT_FALSE(fso.FileExists(fifo)); // not a file a picture can be read from
    EXPECT_FALSE(fso.FileExists(root + "/missing.png"));
    EXPECT_FALSE(fso.FolderExists(""));
    EXPECT_FALSE(fso.FileExists(""));
    // A zero character would end the path early for the system: never a shorter path's answer.
    const std::string cut("\0more", 5);
    // The explicit length of 5 keeps the zero byte inside the std::string instead of ending the
    // literal there.
    EXPECT_FALSE(fso.FolderExists(folder + cut));
    EXPECT_FALSE(fso.FileExists(file + cut));
    EXPECT_FALSE(fso.GetFile(file + cut));
}

TEST(Fso, GetFileGivesNameSizeAndType) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    // The size is the byte count written, 1536, and the bytes are not a real picture.
    std::ofstream(root + "/Photo.JPG") << std::string(1536, 'x');
    std::ofstream(root + "/data.zzq") << "ab";
    // A zero-byte file with no extension at all.
    std::ofstream(root + "/plainfile") << "";

    const FileSystemObject& fso = FSO();
    const auto jpg = fso.GetFile(root + "/Photo.JPG");
    ASSERT_TRUE(jpg);
    EXPECT_EQ(jpg->Name, "Photo.JPG");
    EXPECT_EQ(jpg->Size, 1536);
    EXPECT_EQ(jpg->Type, "JPEG image"); // by extension, whatever the bytes hold

    const auto unknown = fso.GetFile(root + "/data.zzq");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->Size, 2);
    // With an unknown extension, the type is the extension in capitals followed by " File": "zzq"
    // becomes "ZZQ File".
    EXPECT_EQ(unknown->Type, "ZZQ File");
    EXPECT_EQ(fso.GetFile(root + "/plainfile")->Type, "File");

    EXPECT_FALSE(fso.GetFile(root + "/missing.jpg"));
    EXPECT_FALSE(fso.GetFile(root)); // a folder is not a file
}

} // namespace
} // namespace tl
