#pragma once
// The file-system object: folder and file questions for the workbench (existence, the parts of
// a path, a file's name, size and type). Paths are UTF-8 and use "/" as the separator. The
// name functions work on the text alone and never touch the disk.
#include <cstdint>
#include <optional>
#include <string>

namespace tl {

// What GetFile answers about one existing file.
struct FsoFile {
    std::string Name; // the file's name with its extension, as the file system stores it
    int64_t Size = 0; // its length in bytes
    std::string Type; // a description of its type, from the MIME database ("JPEG image")
};

class FileSystemObject {
public:
    // True when a folder (or a link to one) is at the path; false for an empty or malformed
    // path. Never fails.
    bool FolderExists(const std::string& path) const;
    // True when a file that is not a folder is at the path. Never fails.
    bool FileExists(const std::string& path) const;
    // The text after the last dot of the path's last component, without the dot; empty when
    // there is none.
    std::string GetExtensionName(const std::string& path) const;
    // The path's last component ("" for a root or an empty text).
    std::string GetFileName(const std::string& path) const;
    // The path less its last component and the separator before it; the root "/" for an entry
    // directly in it; "" for a root or a single component.
    std::string GetParentFolderName(const std::string& path) const;
    // The file at the path, or nothing when no file (a folder does not count) is there.
    std::optional<FsoFile> GetFile(const std::string& path) const;
};

// The one file-system object, created on first use.
const FileSystemObject& FSO();

} // namespace tl
