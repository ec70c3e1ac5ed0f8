// The reader through which FreeImage and DevIL read a file: whatever the sizes and places of the
// reads (within a block, across blocks, larger than a block, past the end), each gives the
// file's bytes at the position, and the descriptor's own position stays where it was.
#include "engine/image_io/readers/file_reader.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace tl {
namespace {

TEST(FileReader, GivesTheFilesBytesWhateverTheReads) {
    // 300,000 bytes, none like its neighbours over any stretch a read could land in.
    std::vector<uint8_t> bytes(300000);
    uint32_t s = 7;
    for (uint8_t& b : bytes) {
        s = s * 1664525u + 1013904223u;
        b = uint8_t(s >> 24);
    }
    const int fd = memfd_create("file-reader-test", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ASSERT_EQ(lseek(fd, 1234, SEEK_SET), 1234);
    FileReader file(fd, bytes.size());
    // Where each read starts (from the start, or -1: where the last one ended) and how long it is.
    struct Read {
        int64_t at;
        size_t bytes;
    };
    const Read reads[] = {
        {0, 1},        {-1, 7},      {-1, 65520},   {-1, 40},    {100, 65536},    {-1, 3},
        {70000, 1},    {-1, 200000}, {299990, 100}, {150000, 0}, {131071, 65537}, {-1, 65535},
        {65536, 4096}, {299999, 1},  {300000, 10},  {310000, 5}, {1, 299999},
    };
    uint64_t at = 0;
    for (const Read& r : reads) {
        if (r.at >= 0) {
            ASSERT_TRUE(file.seek(r.at, SEEK_SET));
            at = uint64_t(r.at);
        }
        std::vector<uint8_t> got(r.bytes, 0xEE);
        const size_t n = file.read(got.data(), r.bytes);
        const size_t want = at >= bytes.size() ? 0 : std::min(r.bytes, bytes.size() - size_t(at));
        ASSERT_EQ(n, want) << r.at << " " << r.bytes;
        EXPECT_TRUE(
            std::equal(got.begin(), got.begin() + ptrdiff_t(n), bytes.begin() + ptrdiff_t(at)))
            << r.at << " " << r.bytes;
        at += n;
        EXPECT_EQ(file.tell(), at);
    }
    ASSERT_TRUE(file.seek(-2, SEEK_END));
    EXPECT_EQ(file.get(), bytes[bytes.size() - 2]);
    EXPECT_EQ(file.get(), bytes.back());
    EXPECT_EQ(file.get(), EOF);
    ASSERT_TRUE(file.seek(-10, SEEK_CUR));
    EXPECT_EQ(file.get(), bytes[bytes.size() - 10]);
    EXPECT_FALSE(file.seek(-1, SEEK_SET));
    EXPECT_EQ(file.tell(), bytes.size() - 9);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 1234);
    close(fd);
}

} // namespace
} // namespace tl
