/*
 * Makes a uniquely named folder under the system temp directory and removes it, with its contents,
 * on destruction.
 */
#pragma once
// A fresh folder for one test, removed with its contents afterwards.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace tl::test {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tl-test-XXXXXX").string();
        // mkdtemp fills in the X's of the buffer in place; if it fails, path_ stays empty and the
        // destructor removes nothing.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing.
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    // No copies, so each folder is removed by one owner only.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace tl::test
