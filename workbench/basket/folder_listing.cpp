/*
 * Builds the rows of the folder list. FolderFileNames reads a folder's visible regular files in
 * case-insensitive order. ListFiles keeps those with an accepted extension and fills each row with
 * its name, full path, size text, type and icon key. Rows stay in rows_ until the next listing;
 * check marks are set on them, and Candidates and CheckedCandidates turn rows into pairs of
 * display text and path.
 */
#include "workbench/basket/folder_listing.h"

#include "platform/qt/fso.h"
#include "workbench/basket/image_extensions.h"

#include <QLocale>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tl {

namespace fs = std::filesystem;

std::string SizeColumnText(int64_t bytes, std::string_view decimalSeparator) {
    if (bytes < 0) bytes = 0;
    // Tenths of a kilobyte = bytes * 10 / 1024 = bytes * 5 / 512, rounded exactly in integers.
    const unsigned __int128 scaled = (unsigned __int128)(uint64_t(bytes)) * 5u;
    unsigned __int128 tenths = scaled / 512u;
    const unsigned rest = unsigned(scaled % 512u);
    // A remainder of exactly 256 is half a tenth; ties round to an even number of tenths.
    if (rest > 256u || (rest == 256u && (tenths & 1u) != 0u)) ++tenths;
    const uint64_t whole = uint64_t(tenths / 10u);
    const unsigned tenth = unsigned(tenths % 10u);
    std::string text = std::to_string(whole);
    // A zero tenth is left out, so 1024 bytes reads "1 KB", not "1.0 KB".
    if (tenth != 0) {
        text += decimalSeparator;
        text += char('0' + tenth);
    }
    return text + " KB";
}

std::string SystemDecimalSeparator() {
    return QLocale::system().decimalPoint().toStdString();
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
    // A folder already ending in '/' gets no second separator; an empty folder gives "/name".
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::vector<std::string> FolderFileNames(const std::string& folder) {
    struct Entry {
        QString key; // the name as text, for the comparison that ignores letter case
        std::string name;
    };
    std::vector<Entry> entries;
    if (folder.empty()) return {};
    std::error_code ec;
    // The folder string's bytes are taken as UTF-8; a folder that can't be opened gives an empty
    // list.
    fs::directory_iterator it(fs::path(std::u8string(folder.begin(), folder.end())), ec);
    if (ec) return {};
    // An error while stepping ends the scan but keeps the names read so far.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const std::u8string n = it->path().filename().u8string();
        std::string name(n.begin(), n.end());
        // Names starting with a dot are skipped, as are entries whose type can't be read or that
        // aren't regular files.
        if (name.empty() || name.front() == '.') continue;
        std::error_code statEc;
        if (!it->is_regular_file(statEc) || statEc) continue;
        entries.push_back({QString::fromStdString(name), std::move(name)});
    }
    // Names equal but for letter case are then ordered by their bytes, so the order is total and
    // the same on every run.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int c = a.key.compare(b.key, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (Entry& e : entries) names.push_back(std::move(e.name));
    return names;
}

FolderList::FolderList(std::string decimalSeparator)
    : decimalSeparator_(std::move(decimalSeparator)) {}

FolderList::FolderChange FolderList::ChangeFolder(const std::string& folder) {
    folder_ = folder;
    FolderChange change;
    change.sourceFolder = folder;
    change.currentDirectoryStatus = "Current Directory : " + folder;
    // The status counts the rows kept after filtering, not every file in the folder.
    change.countStatus = ListFiles();
    return change;
}

std::string FolderList::ListFiles() {
    rows_.clear();
    for (const std::string& name : FolderFileNames(folder_)) {
        const std::string path = PathInFolder(folder_, name);
        const std::string ext = LowerExtension(path);
        if (!IsAcceptedExtension(ext)) continue;
        // A file that went away since the folder was read is not listed.
        const std::optional<FsoFile> file = FSO().GetFile(path);
        if (!file) continue;
        FolderRow row;
        row.Text = file->Name;
        row.Tag = path;
        // The decimal separator is the one given at construction, not read again here.
        row.SizeText = SizeColumnText(file->Size, decimalSeparator_);
        row.TypeText = file->Type;
        row.IconKey = ext;
        rows_.push_back(std::move(row));
    }
    return FileCountStatus(rows_.size());
}

void FolderList::SetChecked(std::size_t row, bool checked) {
    // An index past the end is ignored.
    if (row < rows_.size()) rows_[row].Checked = checked;
}

void FolderList::CheckAll() {
    for (FolderRow& r : rows_) r.Checked = true;
}

void FolderList::UncheckAll() {
    for (FolderRow& r : rows_) r.Checked = false;
}

std::vector<BasketCandidate> FolderList::Candidates(std::vector<std::size_t> rows) const {
    // Sorting and removing duplicates returns rows in list order, each once, whatever order the
    // indexes came in; indexes past the end are dropped.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<BasketCandidate> out;
    for (std::size_t r : rows)
        if (r < rows_.size()) out.push_back({rows_[r].Text, rows_[r].Tag});
    return out;
}

std::vector<BasketCandidate> FolderList::CheckedCandidates() const {
    std::vector<BasketCandidate> out;
    for (const FolderRow& r : rows_)
        if (r.Checked) out.push_back({r.Text, r.Tag});
    return out;
}

// For 3 files this gives "Selected File(s):3", with no space after the colon.
std::string FileCountStatus(std::size_t count) {
    return "Selected File(s):" + std::to_string(count);
}

} // namespace tl
