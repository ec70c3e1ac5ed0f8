/*
 * Keeps the folder chooser's held path and its enabled state, and turns Select, Cancel and a
 * double click into the shared BrowsedFolder result. The folder is checked on disk at each Select.
 */
#include "workbench/windows/folder_choice.h"

#include "platform/qt/fso.h"

namespace tl {

std::string FolderChoice::Preselection(const std::string& destinationText) {
    const std::size_t first = destinationText.find_first_not_of(' ');
    // An empty or all-space text gives no preselection; only spaces are trimmed, so tabs stay.
    if (first == std::string::npos) return {};
    const std::string trimmed =
        destinationText.substr(first, destinationText.find_last_not_of(' ') - first + 1);
    return FSO().FolderExists(trimmed) ? trimmed : std::string();
}

void FolderChoice::SelectionChanged(const std::string& path) {
    if (path.empty()) return;
    fileName_ = path;
    selectEnabled_ = true;
}

bool FolderChoice::Select(const MessageSink& message) {
    if (!FSO().FolderExists(fileName_)) {
        // With no sink set, the refusal is silent.
        if (message) message({"Invalid Path", "", MessageIcon::Information});
        return false;
    }
    BrowsedFolder = fileName_;
    return true;
}

void FolderChoice::Cancel() {
    BrowsedFolder.clear();
}

bool FolderChoice::DoubleClick(const MessageSink& message) {
    // The && skips Select, and its message, while nothing has been selected.
    return selectEnabled_ && Select(message);
}

} // namespace tl
