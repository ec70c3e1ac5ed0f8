#pragma once
// The rules of the folder chooser `fBrowse`, apart from its window: the path holder
// (`FileName`), when Select is enabled, and what Select, Cancel and a double click do.
// `BrowsedFolder` is the chooser's result, shared by the whole program: the chosen folder, or
// "" after Cancel; the main window reads it once the chooser has closed.
#include "workbench/user_message.h"

#include <functional>
#include <string>

namespace tl {

inline std::string BrowsedFolder;

// Shows a message to the user; the main window passes its message-box service.
using MessageSink = std::function<void(const UserMessage&)>;

class FolderChoice {
public:
    // `Form_Load`: the folder the tree should open at, from the destination box's text with its
    // blanks at both ends removed; empty when that is no existing folder (the tree then keeps
    // its own starting state).
    static std::string Preselection(const std::string& destinationText);

    // `fT_SelectionChange`: a selected folder with a path becomes the one Select takes and
    // enables Select for as long as the window is open; an empty path changes nothing.
    void SelectionChanged(const std::string& path);

    const std::string& PathHolder() const { return fileName_; }
    bool SelectEnabled() const { return selectEnabled_; }

    // `cmdOK_Click`: true (close) with BrowsedFolder set when the held path is an existing
    // folder; otherwise "Invalid Path" goes to the sink and the window stays open.
    bool Select(const MessageSink& message);
    // `cmdCancel_Click` and Escape: BrowsedFolder becomes ""; the window closes.
    void Cancel();
    // `fT_DblClick`: Select when it is enabled, else nothing. True when the window closes.
    bool DoubleClick(const MessageSink& message);

private:
    std::string fileName_;
    bool selectEnabled_ = false;
};

} // namespace tl
