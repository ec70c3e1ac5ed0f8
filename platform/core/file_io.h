#pragma once
// Reading and replacing users' files safely.
//
// Reading opens only regular files (a FIFO or a device never blocks or floods us) and never
// takes more than the caller's cap. Replacing stages the new bytes in the target's own folder
// (an unnamed O_TMPFILE file, or an O_EXCL | O_NOFOLLOW file of a random name where the file
// system has none), checks every write, syncs, and only then puts the file in place with one
// link or rename relative to a folder descriptor, so nothing is ever followed or left behind
// half-written, and a failure leaves the old file as it was.
//
// A save killed while its staging file has a name leaves that file behind
// (".tessaloom-<16 hex digits>.tmp"). Every save holds an flock on its staging file while it
// exists, so the next save into the folder removes those no running save holds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tl {

struct ReadResult {
    bool ok = false;
    std::vector<uint8_t> bytes;
    std::string reason;   // why not, when !ok ("not a regular file", "too large", ...)
    bool missing = false; // nothing at all is at the path
};

// The whole file, when it is a regular file of at most maxBytes bytes.
ReadResult readRegularFile(const std::string& path, size_t maxBytes);

// The first maxBytes bytes of a regular file, all of it when it is shorter; a longer file is
// not an error, and nothing past maxBytes is read. Opens only what readRegularFile opens.
ReadResult readRegularFileStart(const std::string& path, size_t maxBytes);

// Reads the descriptor's bytes from `offset` on until `size` are in or the file ends, going on
// after an interrupted read, and gives how many it read. A read that fails stops it, with its
// errno in `error` (0 when none failed). The descriptor's own position is left alone.
size_t readAt(int fd, void* into, size_t size, uint64_t offset, int* error = nullptr);

enum class WriteStatus {
    Written, // the file at the path holds exactly the bytes
    Exists,  // overwriting was off and something is at the path: nothing was touched
    Failed,  // nothing changed at the path; see reason
};

struct WriteResult {
    WriteStatus status = WriteStatus::Failed;
    std::string reason;
    bool written() const { return status == WriteStatus::Written; }
};

// What a symbolic link at the path stands for.
enum class LinkAtPath {
    // The file it leads to: that file is replaced (or made, for a dangling link) and the link
    // kept. For files a person picked by name, where the link is theirs to use.
    Follow,
    // Only itself: the new file takes the link's place and nothing it points at is touched. A
    // link, even a dangling one, is an existing file. For files the program names itself in a
    // folder, which must not reach out of it.
    Replace,
};

// Puts the bytes at the path. A new file gets 0666 less the umask; a replaced file keeps its
// permission bits without setuid, setgid and sticky. A read-only file is not replaced
// ("read-only").
WriteResult replaceFile(const std::string& path, const uint8_t* bytes, size_t size,
                        bool overwrite = true, LinkAtPath link = LinkAtPath::Follow);
inline WriteResult replaceFile(const std::string& path, const std::vector<uint8_t>& bytes,
                               bool overwrite = true, LinkAtPath link = LinkAtPath::Follow) {
    return replaceFile(path, bytes.data(), bytes.size(), overwrite, link);
}

// A folder held for saving into by a descriptor (O_DIRECTORY | O_NOFOLLOW, opened once): files
// made in it land in that folder whatever later happens to its path, a rename or a link put in
// its place.
class Folder {
public:
    // The folder at the path, links on the way to it followed now; none, with the reason, when
    // it cannot be opened. Since files are about to be saved there, the staging files that
    // killed saves left in it go: regular files of ours, by their exact name pattern, that no
    // running save holds (links are never followed).
    static std::optional<Folder> Open(const std::string& path, std::string& reason);

    Folder(Folder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    int fd() const { return fd_; }
    // Whether anything is at `name` in the folder, a link (even a dangling one) included.
    bool Has(const std::string& name) const;

private:
    explicit Folder(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// The folder and the entry of a path: "a/b" gives "a" and "b", "/b" gives "/" and "b", "b"
// gives "." and "b".
std::pair<std::string, std::string> folderAndEntry(const std::string& path);

// replaceFile for the entry `name` of a held folder, a name the program makes itself: a link
// at it is replaced, never followed (LinkAtPath::Replace). A name holding "/", or "." or "..",
// is refused.
WriteResult replaceFileIn(const Folder& folder, const std::string& name, const uint8_t* bytes,
                          size_t size, bool overwrite);
inline WriteResult replaceFileIn(const Folder& folder, const std::string& name,
                                 const std::vector<uint8_t>& bytes, bool overwrite) {
    return replaceFileIn(folder, name, bytes.data(), bytes.size(), overwrite);
}

// Puts `bytes` at the start of the file at the path and keeps what the old file holds past
// them: the new file is the bytes followed by the old file's bytes from offset `size` on,
// copied piece by piece (never held whole). No old file, or one no longer than the bytes, gives
// the bytes alone. Staged, checked, synced and put in place as replaceFile does (links followed
// the same way, a read-only file refused); a tail that cannot be read whole, or an old file
// that changes meanwhile, fails and leaves the old file as it was.
WriteResult replaceFileStart(const std::string& path, const uint8_t* bytes, size_t size);

// For tests: every replaceFile write fails with "No space left on device" once this many bytes
// of the current file have been written; nothing limits writes when it is empty.
void setWriteLimitForTests(std::optional<size_t> bytes);
// For tests: stage in named files only, as on a file system without unnamed files.
void setUnnamedStagingForTests(bool allowed);
// For tests: called once the new bytes are staged and synced, just before they are put in
// place (a test can stop the process there); nullptr for none.
void setBeforePlacingHookForTests(void (*hook)());

} // namespace tl
