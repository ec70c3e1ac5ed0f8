/*
 * Shows a tree of folders only, over a QFileSystemModel rooted at the file system's root, with the
 * name column alone. It reports and returns the current item rather than a selection. So
 * SelectFolder's setCurrentIndex both selects a folder and emits FolderSelected through the
 * currentChanged connection.
 */
#include "workbench/windows/folder_tree_view.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>

namespace tl {

FolderTreeView::FolderTreeView(QWidget* parent)
    : QTreeView(parent), model_(new QFileSystemModel(this)) {
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model_->setRootPath(QDir::rootPath());
    setModel(model_);
    for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
    header()->hide();
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // An invalid current index, as when the current item is cleared, sends no report.
                if (current.isValid()) emit FolderSelected(model_->filePath(current));
            });
}

QString FolderTreeView::SelectedFolder() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? model_->filePath(current) : QString();
}

bool FolderTreeView::SelectFolder(const QString& path) {
    // cleanPath drops a trailing separator, so "/home/user/" finds the same index as "/home/user".
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty() || !QFileInfo(clean).isDir()) return false;
    const QModelIndex index = model_->index(clean);
    if (!index.isValid()) return false;
    setCurrentIndex(index);
    scrollTo(index);
    return true;
}

void FolderTreeView::showEvent(QShowEvent* e) {
    QTreeView::showEvent(e);
    // Set while hidden, the selection could not be scrolled into view yet.
    if (currentIndex().isValid()) scrollTo(currentIndex(), PositionAtCenter);
}

} // namespace tl
