#include "workbench/batch/output_paths.h"

#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace tl {

namespace {

namespace fs = std::filesystem;

using FileId = std::pair<dev_t, ino_t>;

std::optional<FileId> fileId(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// The path with its existing part's links resolved and "." and ".." folded.
std::string resolved(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(path), ec);
    if (ec) p = fs::absolute(fs::path(path), ec).lexically_normal();
    return p.string();
}

} // namespace

std::string DestinationPath(const std::string& text) {
    if (text.empty() || text.back() == '/') return text;
    return text + "/";
}

std::string OutputName(const std::string& genericName, int32_t position,
                       const std::string& extension) {
    return genericName + std::to_string(position) + "." + extension;
}

bool GenericNameLeavesFolder(const std::string& genericName) {
    return genericName.find('/') != std::string::npos ||
           genericName.find("..") != std::string::npos ||
           genericName.find('\0') != std::string::npos;
}

std::optional<std::string> OutputOverBasketFile(const std::vector<std::string>& basketPaths,
                                                const std::string& destination,
                                                const std::string& genericName,
                                                const std::string& extension) {
    // The first basket entry of each file and of each resolved path.
    std::map<FileId, const std::string*> byId;
    std::map<std::string, const std::string*> byPath;
    for (const std::string& p : basketPaths) {
        if (const auto id = fileId(p)) byId.emplace(*id, &p);
        byPath.emplace(resolved(p), &p);
    }
    for (size_t i = 0; i < basketPaths.size(); ++i) {
        const std::string out = destination + OutputName(genericName, int32_t(i + 1), extension);
        if (const auto id = fileId(out)) {
            if (const auto hit = byId.find(*id); hit != byId.end()) return *hit->second;
            continue;
        }
        if (const auto hit = byPath.find(resolved(out)); hit != byPath.end()) return *hit->second;
    }
    return std::nullopt;
}

} // namespace tl
