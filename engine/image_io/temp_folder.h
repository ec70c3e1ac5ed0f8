#pragma once
// Private temporary folders: made with owner-only rights under a fresh random name, so no other
// user can place or link the program's intermediate files beforehand.
#include <string>

namespace tl {

// The program's own folder below the system temporary folder, made on first use and removed when
// the program ends. Ends with a path separator; empty when it cannot be made.
std::string PrivateTempFolder();

// A private folder made inside a given folder (so a file written there can be renamed into that
// folder), removed with its contents when the object goes.
class ScopedTempFolder {
public:
    explicit ScopedTempFolder(const std::string& parent);
    ~ScopedTempFolder();
    ScopedTempFolder(const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;
    bool ok() const { return !path_.empty(); }
    // Ends with a path separator; empty when the folder could not be made.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace tl
