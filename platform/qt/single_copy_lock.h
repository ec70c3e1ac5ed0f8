#pragma once
// The single-copy lock: one copy of the program per program folder. The lock is a lock file in
// the runtime folder (the temporary folder when there is none), named from a hash of the
// program's folder, and held as long as the lock object lives. A copy that ended without
// releasing it (a crash) leaves a stale lock that the next copy takes over.
#include <QLockFile>
#include <memory>
#include <string>

namespace tl {

class SingleCopyLock {
public:
    virtual ~SingleCopyLock() = default;
    // True when this copy now holds the lock (or held it already); false while another copy
    // holds it.
    virtual bool Acquire() = 0;
};

// The lock file's path for a program folder, inside lockFolder.
std::string singleCopyLockPath(const std::string& programFolder, const std::string& lockFolder);
// The runtime folder, or the temporary folder.
std::string defaultLockFolder();

class FileSingleCopyLock : public SingleCopyLock {
public:
    FileSingleCopyLock(const std::string& programFolder, const std::string& lockFolder);
    bool Acquire() override;

private:
    std::unique_ptr<QLockFile> lock_;
    bool held_ = false;
};

} // namespace tl
