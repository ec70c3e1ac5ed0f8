#pragma once
// The folder list of step 1 (`lvFolder`): the picture files of the current folder, one row a
// file, with its size, type and type icon, every row ticked when listed. The window shows the
// rows and the status texts; it keeps the ticks and the selection in step with SetChecked.
#include "workbench/basket/image_basket.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tl {

struct FolderRow {
    std::string Text;     // column "File Name": the file's name as the file system gives it
    std::string Tag;      // the full path
    bool Checked = true;  // the row's check box
    std::string SizeText; // column "Size", e.g. "1.5 KB"
    std::string TypeText; // column "Type": the file-system object's description of the type
    std::string IconKey;  // the lower-case extension, a key of the type icons
};

// Column "Size": bytes / 1024 rounded to one decimal, a half to the even tenth, with the given
// decimal separator, no trailing zeros, then " KB" (256 bytes give "0.2 KB", 2,048 "2 KB").
std::string SizeColumnText(int64_t bytes, std::string_view decimalSeparator);
// The system's decimal separator, as the size column uses it.
std::string SystemDecimalSeparator();

// The full path of the entry `name` of `folder`: one "/" between them unless the folder already
// ends in it (the root "/").
std::string PathInFolder(const std::string& folder, const std::string& name);

// The folder's files as a file list box lists them: regular files (also behind links), without
// hidden ones (a name starting with a dot), sorted by name with letter case ignored. Empty when
// the folder cannot be read.
std::vector<std::string> FolderFileNames(const std::string& folder);

class FolderList {
public:
    explicit FolderList(std::string decimalSeparator = SystemDecimalSeparator());

    // What a change of the current folder (`FT_SelectionChange`) gives the window, in order:
    // the folder to store as `StartupConfig.SourceFolder`, status panel 5, then panel 4 after
    // the listing.
    struct FolderChange {
        std::string sourceFolder;
        std::string currentDirectoryStatus; // "Current Directory : " + folder
        std::string countStatus;            // "Selected File(s):" + number of rows
    };
    FolderChange ChangeFolder(const std::string& folder);

    // `ListFiles`: rebuilds the rows from the current folder; returns status panel 4's text.
    std::string ListFiles();

    const std::string& Folder() const { return folder_; }
    const std::vector<FolderRow>& Rows() const { return rows_; }
    std::size_t RowCount() const { return rows_.size(); }

    // The ticks (`TBFolder` buttons 1 and 2, and the user's clicks on a check box).
    void SetChecked(std::size_t row, bool checked);
    void CheckAll();
    void UncheckAll();

    // The rows at these positions (0-based, any order, out-of-range ones ignored) from the top
    // down, as the adding operations take them.
    std::vector<BasketCandidate> Candidates(std::vector<std::size_t> rows) const;
    // The ticked rows from the top down.
    std::vector<BasketCandidate> CheckedCandidates() const;

private:
    std::string decimalSeparator_;
    std::string folder_;
    std::vector<FolderRow> rows_;
};

// Status panel 4 after a listing: "Selected File(s):" and the count, with no blank between.
std::string FileCountStatus(std::size_t count);

} // namespace tl
