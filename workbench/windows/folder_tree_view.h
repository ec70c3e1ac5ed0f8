#pragma once
// The folder tree of the step 1 page (`FT`): the folders of the file system in a tree. The window
// sets its selected folder; it reports every newly selected folder with its full path.
#include <QString>
#include <QTreeView>

class QFileSystemModel;

namespace tl {

class FolderTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit FolderTreeView(QWidget* parent = nullptr);

    // Selects the folder at the path (a trailing separator is ignored) and shows it. False, with
    // the selection unchanged, when no folder is there.
    bool SelectFolder(const QString& path);
    // The selected folder's full path; empty while none is selected.
    QString SelectedFolder() const;

signals:
    // A newly selected folder, by the user or by code.
    void FolderSelected(const QString& path);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QFileSystemModel* model_;
};

} // namespace tl
