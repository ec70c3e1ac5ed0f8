#pragma once
// The folder tree of the step 1 page: the folders of the file system in a tree. The window sets
// its selected folder; it reports every newly selected folder with its full path.
#include <QTreeView>
#include <string>

class QFileSystemModel;

namespace tl {

class FolderTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit FolderTreeView(QWidget* parent = nullptr);

    // The selected folder's full path; "" when none is selected.
    std::string SelectedFolder() const;
    // Selects the folder at the path (a trailing separator is ignored) and shows it; a path
    // that names no folder leaves the selection as it was.
    void setSelectedFolder(const std::string& path);

signals:
    void SelectionChange(const QString& folder);

private:
    QFileSystemModel* model_;
};

} // namespace tl
