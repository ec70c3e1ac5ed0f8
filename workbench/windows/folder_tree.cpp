#include "workbench/windows/folder_tree.h"

#include "platform/core/guarded.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScrollBar>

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
    for (QModelIndex i = model_->index(QDir::homePath()).parent(); i.isValid(); i = i.parent())
        expand(i);
    expand(model_->index(QStringLiteral("/")));
    // Folders read (and sorted) later may push a folder selected by code out of sight: it is
    // kept in view until the user chooses another.
    connect(model_, &QFileSystemModel::directoryLoaded, this, &FolderTree::keepPendingInView);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &FolderTree::keepPendingInView);
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { pendingScroll_.clear(); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        guarded([&] {
            if (index.isValid()) emit FolderDoubleClicked();
        });
    });
}

bool FolderTree::SelectFolder(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir()) return false;
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    const QModelIndex index = model_->index(clean);
    if (!index.isValid()) return false;
    pendingScroll_ = clean;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) expand(p);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    return true;
}

void FolderTree::keepPendingInView() {
    guarded([&] {
        if (!pendingScroll_.isEmpty())
            scrollTo(model_->index(pendingScroll_), QAbstractItemView::PositionAtCenter);
    });
}

void FolderTree::mousePressEvent(QMouseEvent* event) {
    pendingScroll_.clear();
    QTreeView::mousePressEvent(event);
}

void FolderTree::keyPressEvent(QKeyEvent* event) {
    pendingScroll_.clear();
    QTreeView::keyPressEvent(event);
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
        if (path != pendingScroll_) pendingScroll_.clear();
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
