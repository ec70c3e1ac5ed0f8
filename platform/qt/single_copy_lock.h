#pragma once
// The single-copy lock: one copy of the program per program folder. The lock is a lock on a
// file in the runtime folder (the temporary folder when there is none), named from a hash of the
// program's folder, held as long as the lock object lives. The system lets go of it when the
// copy ends, even by a crash, so nothing stale is ever left to take over. Only a lock that a
// running copy holds stops a start: where no lock can be made at all (a folder that cannot be
// written, a missing runtime folder), the copy runs without one.
#include <string>

namespace tl {

class SingleCopyLock {
public:
    virtual ~SingleCopyLock() = default;
    // False only while another running copy holds the lock; true when this copy holds it now
    // (or held it already), and when no lock could be made.
    virtual bool Acquire() = 0;
};

// The lock file's path for a program folder, inside lockFolder.
std::string singleCopyLockPath(const std::string& programFolder, const std::string& lockFolder);
// The runtime folder, or the temporary folder.
std::string defaultLockFolder();

class FileSingleCopyLock : public SingleCopyLock {
public:
    FileSingleCopyLock(const std::string& programFolder, const std::string& lockFolder);
    ~FileSingleCopyLock() override;
    FileSingleCopyLock(const FileSingleCopyLock&) = delete;
    FileSingleCopyLock& operator=(const FileSingleCopyLock&) = delete;

    bool Acquire() override;
    // Whether this copy holds the lock (false also when none could be made).
    bool held() const { return fd_ >= 0; }

private:
    std::string path_;
    int fd_ = -1; // the open lock file while held
};

} // namespace tl
