#include "platform/qt/single_copy_lock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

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
    : lock_(std::make_unique<QLockFile>(
          QString::fromStdString(singleCopyLockPath(programFolder, lockFolder)))) {
    // Only a dead owner makes a lock stale, never its age: a copy may run for days.
    lock_->setStaleLockTime(0);
}

bool FileSingleCopyLock::Acquire() {
    if (!held_) held_ = lock_->tryLock(0);
    return held_;
}

} // namespace tl
