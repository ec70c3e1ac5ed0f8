#pragma once
// A folder on a disk that fills up after a few kilobytes, for tests of writes that fail part of
// the way through. Where the test may mount one (as root), it is a tmpfs of two pages, so the
// failure is the kernel's own; elsewhere every write of replaceFile fails past the same number of
// bytes instead. road() says which was taken.
#include "platform/core/file_io.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <system_error>

namespace tl::test {

class SmallDisk {
public:
    static constexpr size_t kBytes = 8192;

    SmallDisk() {
        char pattern[] = "/tmp/tl-small-disk-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        path_ = pattern;
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                           ("size=" + std::to_string(kBytes)).c_str()) == 0;
        if (!mounted_) setWriteLimitForTests(kBytes / 2); // one page is left for an old file
        std::printf("[          ] the disk fills up through %s\n", road());
    }
    ~SmallDisk() {
        setWriteLimitForTests(std::nullopt);
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const char* road() const { return mounted_ ? "a full tmpfs" : "an injected write failure"; }

private:
    std::string path_;
    bool mounted_ = false;
};

} // namespace tl::test
