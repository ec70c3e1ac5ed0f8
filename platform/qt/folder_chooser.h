#pragma once
// The folder chooser: a modal choice of one existing folder. Its answer is `BrowsedFolder`: the
// chosen folder's path, or "" when the user cancelled.
#include <string>

class QWidget;

namespace tl {

class FolderChooser {
public:
    virtual ~FolderChooser() = default;
    // `current` is preselected when it names an existing folder (blanks around it ignored).
    virtual std::string BrowseFolder(const std::string& current) = 0;
};

// Qt's own folder dialog.
class QtFolderChooser : public FolderChooser {
public:
    explicit QtFolderChooser(QWidget* owner = nullptr) : owner_(owner) {}
    std::string BrowseFolder(const std::string& current) override;

private:
    QWidget* owner_;
};

} // namespace tl
