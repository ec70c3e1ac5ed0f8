#include "platform/qt/fso.h"

#include <QMimeDatabase>
#include <QString>
#include <filesystem>
#include <system_error>

namespace tl {

namespace {

namespace fs = std::filesystem;

// The path without separators at its end; a root stays "/".
std::string_view withoutTrailingSeparators(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

// Where the last component starts in a path without trailing separators.
size_t lastComponentStart(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

fs::path toPath(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// A path the file system could be asked about: not empty, and without a zero character, which
// the system would take as its end and so answer for a shorter path.
bool askable(const std::string& path) {
    return !path.empty() && path.find('\0') == std::string::npos;
}

} // namespace

bool FileSystemObject::FolderExists(const std::string& path) const {
    if (!askable(path)) return false;
    std::error_code ec;
    return fs::is_directory(toPath(path), ec);
}

bool FileSystemObject::FileExists(const std::string& path) const {
    if (!askable(path)) return false;
    std::error_code ec;
    return fs::is_regular_file(toPath(path), ec);
}

std::string FileSystemObject::GetFileName(const std::string& path) const {
    const std::string_view p = withoutTrailingSeparators(path);
    if (p == "/") return {};
    return std::string(p.substr(lastComponentStart(p)));
}

std::string FileSystemObject::GetExtensionName(const std::string& path) const {
    const std::string name = GetFileName(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string FileSystemObject::GetParentFolderName(const std::string& path) const {
    const std::string_view p = withoutTrailingSeparators(path);
    if (p.empty() || p == "/") return {};
    const size_t start = lastComponentStart(p);
    if (start == 0) return {};
    std::string_view parent = p.substr(0, start);
    while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
    return std::string(parent);
}

std::optional<FsoFile> FileSystemObject::GetFile(const std::string& path) const {
    if (!FileExists(path)) return std::nullopt;
    std::error_code ec;
    const uintmax_t size = fs::file_size(toPath(path), ec);
    if (ec) return std::nullopt;
    FsoFile file;
    file.Name = GetFileName(path);
    file.Size = int64_t(size);
    // By the name alone: listing a folder must not open every file in it.
    static const QMimeDatabase mimeDb;
    const QMimeType mime =
        mimeDb.mimeTypeForFile(QString::fromStdString(path), QMimeDatabase::MatchExtension);
    if (!mime.isDefault() && !mime.comment().isEmpty()) {
        file.Type = mime.comment().toStdString();
    } else {
        const std::string ext =
            QString::fromStdString(GetExtensionName(path)).toUpper().toStdString();
        file.Type = ext.empty() ? "File" : ext + " File";
    }
    return file;
}

const FileSystemObject& FSO() {
    static const FileSystemObject instance;
    return instance;
}

} // namespace tl
