/*
 * Tests FileSingleCopyLock, which lets only one running copy per program folder hold a lock file
 * inside a lock folder. LockHolder forks a real second process that takes the lock, reports the
 * result through one pipe and then blocks on another pipe. The test releases it by closing that
 * second pipe and waiting for the process to exit. When no lock file can be made, Acquire still
 * returns true but held() reports false, so the program runs unguarded.
 */
#include "platform/qt/single_copy_lock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tl {
namespace {

// A second process that holds the lock of `programFolder` until the test lets it go.
class LockHolder {
public:
    LockHolder(const std::string& programFolder, const std::string& lockFolder) {
        // The ready pipe carries one byte from the child: 'y' if it holds the lock, 'n' if not.
        // The child reads the release pipe until the parent closes its write end.
        int ready[2], release[2];
        // If a pipe cannot be made, pid_ stays -1 and held_ stays false, so the test's assertion
        // fails instead of hanging.
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        pid_ = ::fork();
        // The child must close its own copy of release[1]. Otherwise its read would never see end
        // of file and the child would never exit.
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            FileSingleCopyLock lock(programFolder, lockFolder);
            const char held = lock.Acquire() ? 'y' : 'n';
            // _exit skips the exit handlers and test teardown the child inherited from the parent.
            if (::write(ready[1], &held, 1) != 1) ::_exit(2);
            char c;
            while (::read(release[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        releaseFd_ = release[1];
        char held = 'n';
        // If the child dies before writing, read returns 0 and held_ stays false.
        if (::read(ready[0], &held, 1) == 1) held_ = held == 'y';
        ::close(ready[0]);
    }
    ~LockHolder() { end(); }

    bool held() const { return held_; }
    // The holder ends (as a crash would, without releasing anything on purpose).
    void end() {
        // Closing first lets the child exit; waiting then ensures the process is gone before any
        // later Acquire. The resets to -1 make repeated calls, including the destructor's, do
        // nothing.
        if (releaseFd_ >= 0) ::close(releaseFd_);
        releaseFd_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int releaseFd_ = -1;
    bool held_ = false;
};

TEST(SingleCopyLock, SecondCopyIsRefusedWhileTheFirstRuns) {
    QTemporaryDir locks;
    ASSERT_TRUE(locks.isValid());
    const std::string lockFolder = locks.path().toStdString();

    LockHolder first("/opt/tessaloom", lockFolder);
    ASSERT_TRUE(first.held());

    FileSingleCopyLock second("/opt/tessaloom", lockFolder);
    EXPECT_FALSE(second.Acquire());
    // A copy installed in another folder is another program.
    FileSingleCopyLock elsewhere("/home/ann/tessaloom", lockFolder);
    EXPECT_TRUE(elsewhere.Acquire());
    // Acquiring again on a lock this object already holds still succeeds.
    EXPECT_TRUE(elsewhere.Acquire()); // held already

    // The first copy ends without cleaning up (as a crash would): the next copy takes the lock.
    first.end();
    // The object that was refused earlier can retry and now succeeds.
    EXPECT_TRUE(second.Acquire());
    EXPECT_TRUE(second.held());
    FileSingleCopyLock third("/opt/tessaloom", lockFolder);
    // A third object in this same process is refused while the second holds the lock.
    EXPECT_FALSE(third.Acquire());
    EXPECT_FALSE(third.held());
}

TEST(SingleCopyLock, WhereNoLockCanBeMadeEveryCopyRuns) {
    QTemporaryDir locks;
    ASSERT_TRUE(locks.isValid());
    const std::string base = locks.path().toStdString();
    QFile plain(locks.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A folder standing where the lock file would be.
    ASSERT_TRUE(QDir().mkpath(
        QString::fromStdString(singleCopyLockPath("/opt/tessaloom", base + "/taken"))));

    const struct {
        const char* what;
        std::string lockFolder;
    } cases[] = {
        {"no runtime folder", base + "/missing"},
        {"a file in place of the folder", base + "/plain"},
        {"a folder at the lock's name", base + "/taken"},
        {"a folder nobody can write, not even the superuser", "/proc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileSingleCopyLock first("/opt/tessaloom", c.lockFolder);
        EXPECT_TRUE(first.Acquire());
        // held() false marks running without a lock, which is distinct from holding one.
        EXPECT_FALSE(first.held());
        FileSingleCopyLock second("/opt/tessaloom", c.lockFolder);
        EXPECT_TRUE(second.Acquire());
    }
}

TEST(SingleCopyLock, APlantedLinkIsNotFollowed) {
    QTemporaryDir locks;
    ASSERT_TRUE(locks.isValid());
    const std::string lockFolder = locks.path().toStdString();
    const QString target = locks.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QFile::link(
        target, QString::fromStdString(singleCopyLockPath("/opt/tessaloom", lockFolder))));
    // A symbolic link to a missing file sits at the lock's path. Acquire succeeds, and the check
    // below shows the link's target was never created.
    FileSingleCopyLock lock("/opt/tessaloom", lockFolder);
    EXPECT_TRUE(lock.Acquire());
    EXPECT_FALSE(QFile::exists(target));
}

TEST(SingleCopyLock, NamedFromTheProgramFolder) {
    const std::string a = singleCopyLockPath("/opt/tessaloom", "/run/user/1000");
    // rfind with position 0 matches only at the start, so this is a prefix test. Equal inputs give
    // equal paths, while another program folder gives another path.
    EXPECT_EQ(a.rfind("/run/user/1000/tessaloom-", 0), 0u);
    EXPECT_EQ(a, singleCopyLockPath("/opt/tessaloom", "/run/user/1000"));
    EXPECT_NE(a, singleCopyLockPath("/opt/tessaloom2", "/run/user/1000"));
}

} // namespace
} // namespace tl
