/*
 * Builds the destination text and output names, rejects generic names that leave the folder, and
 * finds a basket file an output would harm. walkPath resolves each basket path component by
 * component, recording every folder entry it crosses, links included. OutputOverBasketFile keys
 * those entries by their folder's device and inode plus the name, checks each output name against
 * the open destination's identity, and with overwriting on also matches an existing regular output
 * by file identity.
 */
#include "workbench/batch/output_paths.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace tl {

namespace {

using FileId = std::pair<dev_t, ino_t>;

// The system's own limit on links followed in one path.
constexpr int kMaxLinks = 40;

// stat follows links, so this is the identity of whatever the path finally names; none when it
// cannot be read.
std::optional<FileId> fileId(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// Empty parts are dropped: "/a//b/" gives "a" and "b", and "/" gives nothing.
std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < path.size()) {
        const size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at) parts.emplace_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return parts;
}

// At the root the name joins without a doubled slash: "/" and "x" give "/x".
std::string entryIn(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// A folder entry: the folder's resolved path and the entry's name.
using Entry = std::pair<std::string, std::string>;

// Resolves the path as the system does, component by component: every folder entry it passes
// through, links included, is added to `entries`. Components past a missing one are taken as
// they are written.
void walkPath(const std::string& path, std::set<Entry>& entries) {
    std::string start = path;
    // A relative path is joined to the working directory first; the walk itself always starts at
    // "/".
    if (start.empty() || start.front() != '/') {
        std::error_code ec;
        start = (std::filesystem::current_path(ec) / path).string();
    }
    std::deque<std::string> rest;
    for (std::string& part : components(start)) rest.push_back(std::move(part));
    std::string at = "/";
    int links = 0;
    while (!rest.empty()) {
        const std::string part = std::move(rest.front());
        rest.pop_front();
        if (part == ".") continue;
        // ".." climbs the folder resolved so far, not the written text: "/a/b" becomes "/a", and
        // "/a" becomes "/".
        if (part == "..") {
            const size_t slash = at.rfind('/');
            at = slash == 0 || slash == std::string::npos ? "/" : at.substr(0, slash);
            continue;
        }
        const std::string entry = entryIn(at, part);
        // Recorded before the link check, so a link's own entry counts as well as every entry its
        // target leads through.
        entries.emplace(at, part);
        struct stat st {};
        // Past 40 links, further links are taken as plain entries, which ends a loop of links.
        if (links < kMaxLinks && ::lstat(entry.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            const ssize_t n = ::readlink(entry.c_str(), target, sizeof target);
            // A target that fills the whole buffer may be cut short, so it is taken as no link.
            if (n > 0 && size_t(n) < sizeof target) {
                ++links;
                if (target[0] == '/') at = "/";
                const std::vector<std::string> parts = components({target, size_t(n)});
                rest.insert(rest.begin(), parts.begin(), parts.end());
                continue;
            }
        }
        // A missing component fails lstat and is kept as written, so the walk goes on below it.
        at = entry;
    }
}

} // namespace

std::string DestinationPath(const std::string& text) {
    if (text.empty() || text.back() == '/') return text;
    return text + "/";
}

std::string OutputName(const std::string& genericName, int32_t position,
                       const std::string& extension) {
    // For example "pic", 3 and "png" give "pic3.png".
    return genericName + std::to_string(position) + "." + extension;
}

bool GenericNameLeavesFolder(const std::string& genericName) {
    return genericName.find('/') != std::string::npos ||
           genericName.find('\0') != std::string::npos;
}

std::optional<OutputOverBasket> OutputOverBasketFile(const std::vector<std::string>& basketPaths,
                                                     const Folder& destination,
                                                     const std::string& genericName,
                                                     const std::string& extension, bool overwrite) {
    // The first basket path through each folder entry (its folder's identity and its name), and
    // of each file. Most paths share their folders: each is looked at once.
    std::map<std::pair<FileId, std::string>, const std::string*> byEntry;
    std::map<FileId, const std::string*> byId;
    // Each resolved folder is looked up once; one without an identity adds no entries.
    std::map<std::string, std::optional<FileId>> folders;
    for (const std::string& p : basketPaths) {
        std::set<Entry> entries;
        walkPath(p, entries);
        for (const auto& [folder, name] : entries) {
            auto seen = folders.find(folder);
            if (seen == folders.end()) seen = folders.emplace(folder, fileId(folder)).first;
            if (seen->second) byEntry.emplace(std::pair{*seen->second, name}, &p);
        }
        if (overwrite)
            if (const auto id = fileId(p)) byId.emplace(*id, &p);
    }
    struct stat held {};
    // Without the open folder's identity no output can be matched, so nothing is reported.
    if (::fstat(destination.fd(), &held) != 0) return std::nullopt;
    const FileId folder{held.st_dev, held.st_ino};
    for (size_t i = 0; i < basketPaths.size(); ++i) {
        const std::string out = OutputName(genericName, int32_t(i + 1), extension);
        struct stat st {};
        // A link named like the output is seen as itself, since the output replaces it.
        const bool existing =
            ::fstatat(destination.fd(), out.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (existing && !overwrite) continue; // skipped and reported, nothing is harmed
        if (const auto hit = byEntry.find({folder, out}); hit != byEntry.end())
            return OutputOverBasket{*hit->second, existing};
        // byId holds the identities of files the basket paths lead to, so an existing regular
        // output that is one of them is harmed under any name.
        if (existing && S_ISREG(st.st_mode))
            if (const auto hit = byId.find({st.st_dev, st.st_ino}); hit != byId.end())
                return OutputOverBasket{*hit->second, true};
    }
    return std::nullopt;
}

} // namespace tl
