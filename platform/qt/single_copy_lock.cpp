#include "platform/qt/single_copy_lock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tl {

std::string singleCopyLockPath(const std::string& programFolder, const std::string& lockFolder) {
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(programFolder),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .left(16);
    return lockFolder + "/tessaloom-" + hash.toStdString() + ".lock";
}

std::string defaultLockFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return (runtime.isEmpty() ? QDir::tempPath() : runtime).toStdString();
}

FileSingleCopyLock::FileSingleCopyLock(const std::string& programFolder,
                                       const std::string& lockFolder)
    : path_(singleCopyLockPath(programFolder, lockFolder)) {}

FileSingleCopyLock::~FileSingleCopyLock() {
    if (fd_ >= 0) ::close(fd_); // lets go of the lock; the empty file stays for the next copy
}

bool FileSingleCopyLock::Acquire() {
    if (fd_ >= 0) return true;
    // Never through a planted link. The file is private to its user: in a shared temporary
    // folder another user's copy cannot open it, and runs without a lock rather than be stopped.
    const int fd =
        ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) return true; // no lock can be made: nothing says another copy runs
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return true;
        }
        if (errno != EINTR) break;
    }
    const bool heldElsewhere = errno == EWOULDBLOCK;
    ::close(fd);
    // A file system without locks cannot tell either.
    return !heldElsewhere;
}

} // namespace tl
