#pragma once
// The folder tree of step 1 (`FT`) and of the folder chooser (`fT`): the folders of the file
// system from the root "/", hidden folders left out, with the user's home folder opened at the
// start. It reports every newly selected folder with its full path, the user's choice and a
// folder set by code alike, and reports double clicks.
//
// The model reads folders in the background; SelectFolder does not wait for it: it builds the
// path's own entries at once, so the selection (and its report) happens before it returns.
#include <QString>
#include <QTreeView>

class QFileSystemModel;

namespace tl {

class FolderTree : public QTreeView {
    Q_OBJECT
public:
    explicit FolderTree(QWidget* parent = nullptr);

    // Makes the folder at the path the selected one, opening its parents and scrolling to it.
    // False, with the selection unchanged, when no folder is there.
    bool SelectFolder(const QString& path);
    // The selected folder's full path; empty while none is selected.
    QString SelectedFolder() const;

    QFileSystemModel& model() const { return *model_; }

signals:
    // A newly selected folder (its full path, never empty).
    void FolderSelected(const QString& path);
    // A double click on a folder.
    void FolderDoubleClicked();

protected:
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    // The user's own moves end the keeping in view of a folder selected by code.
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void keepPendingInView();

    QFileSystemModel* model_;
    QString reported_;      // the last folder reported
    QString pendingScroll_; // a folder selected by code, kept in view while its parents load
};

} // namespace tl
