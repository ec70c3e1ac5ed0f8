#include "platform/core/file_io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tl {

namespace {

constexpr int kMaxLinkHops = 16;
constexpr int kNameAttempts = 16;

std::atomic<int64_t> gWriteLimit{-1}; // -1: no limit
std::atomic<bool> gUnnamedStaging{true};
std::atomic<void (*)()> gBeforePlacing{nullptr};

std::string errnoText(int err) {
    return std::strerror(err);
}

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The path a chain of symbolic links at `path` ends on (the path itself when it is no link).
// Follows at most kMaxLinkHops links; a dangling link ends on the name it points to.
bool resolveLinks(std::string path, std::string& out) {
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            out = path;
            return true;
        }
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
        if (n <= 0) return false;
        std::string target(buf, size_t(n));
        if (target.front() != '/') {
            const size_t slash = path.rfind('/');
            if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
        }
        path = target;
    }
    return false;
}

constexpr std::string_view kStagingPrefix = ".tessaloom-", kStagingSuffix = ".tmp";
constexpr size_t kStagingDigits = 16;

std::string randomStagingName() {
    // One generator a thread: a batch saves on its worker thread while the window may save too.
    thread_local std::mt19937_64 gen{std::random_device{}()};
    char digits[kStagingDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(gen()));
    return std::string(kStagingPrefix) + digits + std::string(kStagingSuffix);
}

// Exactly a name randomStagingName makes.
bool isStagingName(std::string_view name) {
    if (name.size() != kStagingPrefix.size() + kStagingDigits + kStagingSuffix.size() ||
        !name.starts_with(kStagingPrefix) || !name.ends_with(kStagingSuffix))
        return false;
    const std::string_view digits = name.substr(kStagingPrefix.size(), kStagingDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool sameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A staging file is held by an flock for as long as it exists, so that a sweep of the folder
// leaves it alone. A named one may have been swept between its making and its lock: it counts
// only when its name still leads to it. A file system without flock has no sweep either.
bool holdStaged(int dirFd, int fd, const std::string& name) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
    if (name.empty()) return true;
    struct stat mine {};
    struct stat named {};
    return ::fstat(fd, &mine) == 0 &&
           ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameInode(mine, named);
}

// Writes at the end of what `written` bytes of the staged file already hold, every byte or the
// reason why not. The tests' write limit counts over the whole file.
bool appendStaged(int fd, const uint8_t* bytes, size_t size, uint64_t& written,
                  std::string& reason) {
    const int64_t limit = gWriteLimit.load();
    size_t done = 0;
    while (done < size) {
        size_t chunk = size - done;
        if (limit >= 0) {
            if (int64_t(written) >= limit) {
                reason = errnoText(ENOSPC);
                return false;
            }
            chunk = std::min<size_t>(chunk, size_t(limit - int64_t(written)));
        }
        const ssize_t n = ::write(fd, bytes + done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = errnoText(errno);
            return false;
        }
        if (n == 0) {
            reason = errnoText(EIO);
            return false;
        }
        done += size_t(n);
        written += uint64_t(n);
    }
    return true;
}

// The staged file and how it gets its name in the folder.
struct Staged {
    Fd fd;
    std::string name; // empty for an unnamed O_TMPFILE file
};

bool stage(int dirFd, Staged& staged, std::string& reason) {
#ifdef O_TMPFILE
    if (gUnnamedStaging.load() && ::access("/proc/self/fd", X_OK) == 0) {
        const int fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            staged.fd.fd = fd;
            // Held before it can get a name (the rename road links it under a staging name).
            holdStaged(dirFd, fd, {});
            return true;
        }
        // Not every file system has unnamed files: fall back on a named one.
    }
#endif
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = randomStagingName();
        const int fd = ::openat(dirFd, name.c_str(),
                                O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (!holdStaged(dirFd, fd, name)) {
                // A sweep took it meanwhile (and removes it, or has): another name.
                ::close(fd);
                continue;
            }
            staged.fd.fd = fd;
            staged.name = name;
            return true;
        }
        if (errno != EEXIST) {
            reason = errnoText(errno);
            return false;
        }
    }
    reason = "no staging file could be made";
    return false;
}

// Gives an unnamed staged file the name `name` in the folder.
bool linkUnnamed(int fileFd, int dirFd, const std::string& name, int& err) {
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fileFd);
    if (::linkat(AT_FDCWD, procPath, dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    err = errno;
    return false;
}

// Moves the named staged file to `target`; without overwrite an existing entry is never
// replaced.
bool moveNamed(int dirFd, const std::string& from, const std::string& target, bool overwrite,
               int& err) {
    if (overwrite) {
        if (::renameat(dirFd, from.c_str(), dirFd, target.c_str()) == 0) return true;
        err = errno;
        return false;
    }
    if (::renameat2(dirFd, from.c_str(), dirFd, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) {
        err = errno;
        return false;
    }
    // A file system without the no-replace rename: a hard link never replaces either.
    if (::linkat(dirFd, from.c_str(), dirFd, target.c_str(), 0) != 0) {
        err = errno;
        return false;
    }
    ::unlinkat(dirFd, from.c_str(), 0);
    return true;
}

WriteResult failed(std::string reason) {
    return {WriteStatus::Failed, std::move(reason)};
}

constexpr size_t kCopyChunk = size_t(64) << 10;

// A regular file opened for reading at `name` (relative to the folder descriptor `at`, or to
// the working folder with AT_FDCWD), never blocking on it. A device is not even opened (opening
// some has effects of its own); the test that counts is the one on the open file, since the
// path may change in between.
int openRegularAt(int at, const std::string& name, int extraFlags, struct stat& st,
                  std::string& reason, bool* missing = nullptr) {
    struct stat seen {};
    const int statFlags = (extraFlags & O_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0;
    if (::fstatat(at, name.c_str(), &seen, statFlags) == 0 && !S_ISREG(seen.st_mode)) {
        reason = "not a regular file";
        return -1;
    }
    // Non-blocking, so a FIFO answers at once instead of waiting for a writer.
    const int fd =
        ::openat(at, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | extraFlags);
    if (fd < 0) {
        if (missing) *missing = errno == ENOENT;
        reason = errnoText(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0)
        reason = errnoText(errno);
    else if (!S_ISREG(st.st_mode))
        reason = "not a regular file";
    else
        return fd;
    ::close(fd);
    return -1;
}

// Reads from `offset` until `size` bytes are in or the file ends.
bool readUpTo(int fd, uint8_t* into, size_t size, uint64_t offset, size_t& done,
              std::string& reason) {
    int error = 0;
    done = readAt(fd, into, size, offset, &error);
    if (error != 0) reason = errnoText(error);
    return error == 0;
}

// Copies the old file from `from` to its end, which must be where `st` put it.
bool copyTail(int oldFd, const struct stat& st, uint64_t from, int stagedFd, uint64_t& written,
              std::string& reason) {
    const uint64_t size = uint64_t(st.st_size);
    if (size <= from) return true;
    std::vector<uint8_t> chunk(size_t(std::min<uint64_t>(kCopyChunk, size - from)));
    for (uint64_t left = size - from; left > 0;) {
        size_t got = 0;
        const size_t want = size_t(std::min<uint64_t>(chunk.size(), left));
        if (!readUpTo(oldFd, chunk.data(), want, size - left, got, reason)) return false;
        if (got < want) {
            reason = "the file became shorter while it was copied";
            return false;
        }
        if (!appendStaged(stagedFd, chunk.data(), got, written, reason)) return false;
        left -= got;
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The one road by which a file is replaced: the entry `name` of the folder held by `dirFd`
// becomes `bytes`, followed, when keepTail is set, by the old file's bytes from offset `size` on.
// A link at the name is the entry itself, never followed.
WriteResult replaceIn(int dirFd, const std::string& name, const uint8_t* bytes, size_t size,
                      bool keepTail, bool overwrite) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return failed("not a file name");
    struct stat old {};
    const bool exists = ::fstatat(dirFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists) {
        if (!overwrite) return {WriteStatus::Exists, "the file exists"};
        if (S_ISDIR(old.st_mode)) return failed("a folder is at the path");
        if (!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) return failed("not a regular file");
        // Write bits tell even where the superuser could write anyway. The name is no link
        // here, and some kernels refuse AT_SYMLINK_NOFOLLOW with access tests.
        if (S_ISREG(old.st_mode) &&
            ((old.st_mode & 0222) == 0 || ::faccessat(dirFd, name.c_str(), W_OK, AT_EACCESS) != 0))
            return failed("read-only");
    }
    // The tail is read through the old file's own descriptor, so it is the replaced file's.
    std::string reason;
    Fd oldFd;
    if (keepTail && exists && S_ISREG(old.st_mode)) {
        oldFd.fd = openRegularAt(dirFd, name, O_NOFOLLOW, old, reason);
        if (oldFd.fd < 0) return failed(reason);
    }

    Staged staged;
    if (!stage(dirFd, staged, reason)) return failed(reason);
    const auto discard = [&] {
        if (!staged.name.empty()) ::unlinkat(dirFd, staged.name.c_str(), 0);
    };
    const auto fail = [&](std::string why) {
        discard();
        return failed(std::move(why));
    };
    if (exists && S_ISREG(old.st_mode)) {
        ::fchmod(staged.fd.fd, old.st_mode & 0777);
        if (::geteuid() == 0) (void)!::fchown(staged.fd.fd, old.st_uid, old.st_gid);
    }
    uint64_t written = 0;
    if (!appendStaged(staged.fd.fd, bytes, size, written, reason) ||
        (oldFd.fd >= 0 && !copyTail(oldFd.fd, old, size, staged.fd.fd, written, reason)))
        return fail(reason);
    if (::fsync(staged.fd.fd) != 0) return fail(errnoText(errno));

    if (void (*hook)() = gBeforePlacing.load()) hook();

    // An old file that changed after its tail was read would lose that change, or be cut.
    struct stat now {};
    if (oldFd.fd >= 0 &&
        (::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(old, now)))
        return fail("the file changed while it was copied");

    int err = 0;
    bool placed = false;
    if (staged.name.empty()) {
        if (!overwrite) {
            placed = linkUnnamed(staged.fd.fd, dirFd, name, err);
        } else {
            // No link replaces an entry: link under a random name, then rename over.
            for (int attempt = 0; attempt < kNameAttempts && !placed; ++attempt) {
                const std::string tmp = randomStagingName();
                if (!linkUnnamed(staged.fd.fd, dirFd, tmp, err)) {
                    if (err == EEXIST) continue;
                    break;
                }
                staged.name = tmp;
                placed = moveNamed(dirFd, tmp, name, true, err);
                break;
            }
        }
    } else {
        placed = moveNamed(dirFd, staged.name, name, overwrite, err);
    }
    if (!placed) {
        discard();
        if (err == EEXIST) return {WriteStatus::Exists, "the file exists"};
        return failed(errnoText(err ? err : EIO));
    }
    ::fsync(dirFd); // the new entry survives a crash; some file systems cannot sync folders
    return {WriteStatus::Written, {}};
}

// replaceIn for a path: its folder resolved once and held by a descriptor that nothing can
// redirect later.
WriteResult replaceWith(const std::string& path, const uint8_t* bytes, size_t size, bool keepTail,
                        bool overwrite, LinkAtPath link) {
    std::string target = path;
    if (path.empty() || (link == LinkAtPath::Follow && !resolveLinks(path, target)))
        return failed("the path cannot be resolved");
    const auto [folder, name] = folderAndEntry(target);
    std::string reason;
    const std::optional<Folder> dir = Folder::Open(folder, reason);
    if (!dir) return failed(reason);
    return replaceIn(dir->fd(), name, bytes, size, keepTail, overwrite);
}

// Removes the staging files killed saves left in the folder: regular files of ours whose name is
// exactly a staging name and which no running save holds. Each is opened without following a
// link, locked, and removed only while its name still leads to the file that was locked.
void removeLeftStaging(int dirFd) {
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* list = ::fdopendir(listFd);
    if (!list) {
        ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(list)) {
        const std::string name = entry->d_name;
        if (!isStagingName(name) || (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN))
            continue;
        struct stat st {};
        std::string reason;
        const Fd fd(openRegularAt(dirFd, name, O_NOFOLLOW, st, reason));
        if (fd.fd < 0 || st.st_uid != ::geteuid() || ::flock(fd.fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        struct stat now {};
        if (::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(st, now))
            ::unlinkat(dirFd, name.c_str(), 0);
    }
    ::closedir(list);
}

} // namespace

std::optional<Folder> Folder::Open(const std::string& path, std::string& reason) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) {
        reason = errnoText(errno);
        return std::nullopt;
    }
    const std::string realFolder(real);
    std::free(real);
    const int fd = ::open(realFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        reason = errnoText(errno);
        return std::nullopt;
    }
    removeLeftStaging(fd);
    return Folder(fd);
}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Folder::~Folder() {
    if (fd_ >= 0) ::close(fd_);
}

std::pair<std::string, std::string> folderAndEntry(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool Folder::Has(const std::string& name) const {
    struct stat st {};
    return ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

WriteResult replaceFileIn(const Folder& folder, const std::string& name, const uint8_t* bytes,
                          size_t size, bool overwrite) {
    return replaceIn(folder.fd(), name, bytes, size, false, overwrite);
}

ReadResult readRegularFile(const std::string& path, size_t maxBytes) {
    ReadResult r;
    struct stat st {};
    Fd fd(openRegularAt(AT_FDCWD, path, 0, st, r.reason, &r.missing));
    if (fd.fd < 0) return r;
    if (uint64_t(st.st_size) > maxBytes) {
        r.reason = "too large";
        return r;
    }
    // What is really read counts, not the size seen before: the file may change meanwhile. One
    // byte more than the cap tells a file that grew past it.
    const size_t cap = std::min(maxBytes, SIZE_MAX - 1) + 1;
    r.bytes.resize(std::min(cap, size_t(st.st_size) + 1));
    size_t done = 0;
    for (;;) {
        size_t got = 0;
        if (!readUpTo(fd.fd, r.bytes.data() + done, r.bytes.size() - done, done, got, r.reason)) {
            r.bytes.clear();
            return r;
        }
        done += got;
        if (done < r.bytes.size() || r.bytes.size() == cap) break;
        r.bytes.resize(std::min(cap, r.bytes.size() * 2));
    }
    if (done > maxBytes) {
        r.reason = "too large";
        r.bytes.clear();
        return r;
    }
    r.bytes.resize(done);
    r.ok = true;
    return r;
}

ReadResult readRegularFileStart(const std::string& path, size_t maxBytes) {
    ReadResult r;
    struct stat st {};
    Fd fd(openRegularAt(AT_FDCWD, path, 0, st, r.reason, &r.missing));
    if (fd.fd < 0) return r;
    // What the file held when it was opened, up to the cap.
    r.bytes.resize(size_t(std::min<uint64_t>(maxBytes, uint64_t(st.st_size))));
    size_t done = 0;
    if (!readUpTo(fd.fd, r.bytes.data(), r.bytes.size(), 0, done, r.reason)) {
        r.bytes.clear();
        return r;
    }
    r.bytes.resize(done);
    r.ok = true;
    return r;
}

size_t readAt(int fd, void* into, size_t size, uint64_t offset, int* error) {
    auto* p = static_cast<uint8_t*>(into);
    size_t done = 0;
    if (error) *error = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, p + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && error) *error = errno;
        if (n <= 0) break;
        done += size_t(n);
    }
    return done;
}

WriteResult replaceFile(const std::string& path, const uint8_t* bytes, size_t size, bool overwrite,
                        LinkAtPath link) {
    return replaceWith(path, bytes, size, false, overwrite, link);
}

WriteResult replaceFileStart(const std::string& path, const uint8_t* bytes, size_t size) {
    return replaceWith(path, bytes, size, true, true, LinkAtPath::Follow);
}

void setWriteLimitForTests(std::optional<size_t> bytes) {
    gWriteLimit.store(bytes ? int64_t(*bytes) : -1);
}

void setUnnamedStagingForTests(bool allowed) {
    gUnnamedStaging.store(allowed);
}

void setBeforePlacingHookForTests(void (*hook)()) {
    gBeforePlacing.store(hook);
}

} // namespace tl
