#pragma once
// The folder chooser: a modal choice of one existing folder. Its answer is `BrowsedFolder`: the
// chosen folder's path, or "" when the user cancelled. The program's own chooser window is
// BrowseFolderChooser (workbench/windows/browse.h). The chooser belongs to the service's owner
// window (the main window), so it opens over it.
#include "platform/qt/dialog_owner.h"

#include <string>

namespace tl {

class FolderChooser : public DialogOwner {
public:
    virtual ~FolderChooser() = default;
    // `current` is preselected when it names an existing folder (blanks around it ignored).
    virtual std::string BrowseFolder(const std::string& current) = 0;
};

} // namespace tl
