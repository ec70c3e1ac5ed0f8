#include "workbench/windows/folder_tree.h"

#include "platform/core/guarded.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>

namespace tl {

FolderTree::FolderTree(QWidget* parent) : QTreeView(parent), model_(new QFileSystemModel(this)) {
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model_->setReadOnly(true);
    model_->setRootPath(QStringLiteral("/"));
    setModel(model_);
    for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
    header()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
    setUniformRowHeights(true);
    // Open at the user's home folder without selecting it.
    QModelIndex home = model_->index(QDir::homePath());
    for (QModelIndex i = home; i.isValid(); i = i.parent()) expand(i);
    expand(model_->index(QStringLiteral("/")));
    if (home.isValid()) collapse(home);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        guarded([&] {
            if (index.isValid()) emit FolderDoubleClicked();
        });
    });
}

bool FolderTree::SelectFolder(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir()) return false;
    const QModelIndex index = model_->index(QDir::cleanPath(info.absoluteFilePath()));
    if (!index.isValid()) return false;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) expand(p);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index);
    return true;
}

QString FolderTree::SelectedFolder() const {
    const QModelIndexList rows = selectionModel()->selectedRows(0);
    return rows.isEmpty() ? QString() : model_->filePath(rows.first());
}

// Selections are reported, not the current item alone: the view makes its first item current,
// unselected, when it takes the focus, and that is no choice of the user's.
void FolderTree::selectionChanged(const QItemSelection& selected,
                                  const QItemSelection& deselected) {
    QTreeView::selectionChanged(selected, deselected);
    guarded([&] {
        const QString path = SelectedFolder();
        if (path.isEmpty()) {
            reported_.clear();
            return;
        }
        if (path == reported_) return;
        reported_ = path;
        emit FolderSelected(path);
    });
}

} // namespace tl
