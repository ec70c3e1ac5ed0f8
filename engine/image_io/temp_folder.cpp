#include "engine/image_io/temp_folder.h"

#include "engine/image_io/file_helpers.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tl {

namespace {

std::string makeFolderIn(std::string parent) {
    if (parent.empty()) return {};
    if (parent.back() != '/') parent += '/';
    std::string pattern = parent + ".tessaloom-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return {}; // made with mode 0700
    return std::string(buf.data()) + '/';
}

void removeFolder(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

struct ProgramTempFolder {
    std::mutex lock;
    std::string path;
    ~ProgramTempFolder() { removeFolder(path); }
};

ProgramTempFolder& programFolder() {
    static ProgramTempFolder folder;
    return folder;
}

} // namespace

std::string PrivateTempFolder() {
    ProgramTempFolder& f = programFolder();
    const std::lock_guard<std::mutex> guard(f.lock);
    // Made again when something (a cleaner of the temporary folder) removed it meanwhile; the
    // owner and the rights are checked so a folder swapped in by someone else is never used.
    struct stat st {};
    if (f.path.empty() || lstat(f.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != geteuid() || (st.st_mode & 077) != 0)
        f.path = makeFolderIn(GetTempDir());
    return f.path;
}

} // namespace tl
