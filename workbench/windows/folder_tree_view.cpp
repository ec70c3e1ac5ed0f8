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
                if (current.isValid()) emit SelectionChange(model_->filePath(current));
            });
}

std::string FolderTreeView::SelectedFolder() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? model_->filePath(current).toStdString() : std::string();
}

void FolderTreeView::setSelectedFolder(const std::string& path) {
    const QString clean = QDir::cleanPath(QString::fromStdString(path));
    if (clean.isEmpty() || !QFileInfo(clean).isDir()) return;
    const QModelIndex index = model_->index(clean);
    if (!index.isValid()) return;
    setCurrentIndex(index);
    scrollTo(index);
}

} // namespace tl
