/*
 * Turns a QTreeWidget into a report-view list whose presses, drags and drops become its own
 * signals. A left press on an already selected row arms the next startDrag, which emits DragStart
 * in place of Qt's own drag. Drops are taken only when they carry kRowsMimeType, and are reported
 * later, queued, as DragDrop with the source list's name.
 */
#include "workbench/windows/list_view.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <algorithm>

namespace tl {

namespace {

// A drop without MIME data counts as carrying no rows.
bool carriesRows(const QMimeData* data) {
    return data && data->hasFormat(QString::fromLatin1(ListView::kRowsMimeType));
}

} // namespace

ListView::ListView(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setIconSize(QSize(16, 16));
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsMovable(false);
}

void ListView::setDragSource(bool on) {
    setDragEnabled(on);
    setDragDropMode(on ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
}

void ListView::setDropTarget(bool on) {
    setAcceptDrops(on);
    viewport()->setAcceptDrops(on);
}

std::vector<std::size_t> ListView::selectedRows() const {
    std::vector<std::size_t> rows;
    // Column 0 gives one index per selected row; the sort gives top-down order, since the
    // selection model's order need not follow row position.
    for (const QModelIndex& index : selectionModel()->selectedRows(0))
        if (index.row() >= 0) rows.push_back(std::size_t(index.row()));
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ListView::setTicks(const std::function<bool(std::size_t row)>& ticked) {
    const int rows = topLevelItemCount();
    // An empty list has nothing to report, and rows - 1 would otherwise name an invalid index.
    if (rows == 0) return;
    {
        // Per-row change signals are blocked only inside this scope; the single report after it
        // spans rows 0 to rows - 1, e.g. 0 to 9 for ten rows.
        const QSignalBlocker quiet(model());
        for (int row = 0; row < rows; ++row)
            topLevelItem(row)->setCheckState(0, ticked(std::size_t(row)) ? Qt::Checked
                                                                         : Qt::Unchecked);
    }
    QAbstractItemModel& rowsModel = *model();
    emit rowsModel.dataChanged(rowsModel.index(0, 0), rowsModel.index(rows - 1, 0),
                               {Qt::CheckStateRole});
}

void ListView::keyPressEvent(QKeyEvent* event) {
    // Emitted before the base class runs, so receivers also see keys the list itself consumes.
    emit KeyDown(event->key());
    QTreeWidget::keyPressEvent(event);
}

void ListView::mousePressEvent(QMouseEvent* event) {
    // Judged before the list's own selection handling changes the selection.
    const QTreeWidgetItem* row = itemAt(event->position().toPoint());
    // Qt calls startDrag later in the same gesture; this flag decides whether that drag is
    // reported.
    pressOnSelectedRow_ = event->button() == Qt::LeftButton && row && row->isSelected();
    QTreeWidget::mousePressEvent(event);
}

void ListView::startDrag(Qt::DropActions) {
    // A drag after a press anywhere else is swallowed, and clearing the flag makes one press yield
    // at most one DragStart.
    if (!pressOnSelectedRow_) return;
    pressOnSelectedRow_ = false;
    emit DragStart();
}

void ListView::dragEnterEvent(QDragEnterEvent* event) {
    if (carriesRows(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ListView::dragMoveEvent(QDragMoveEvent* event) {
    if (carriesRows(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Accepts only row drags, as in dragEnterEvent and dragMoveEvent, so other programs' drops are
// ignored.
void ListView::dropEvent(QDropEvent* event) {
    if (!carriesRows(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Reported once the drag has ended: a receiver may show a message box, which must not run
    // inside the drag's own event loop.
    const QString source =
        QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(ListView::kRowsMimeType)));
    // The source name is copied into the lambda because the event and its MIME data are gone by
    // the time the queued call runs.
    QMetaObject::invokeMethod(
        this, [this, source] { emit DragDrop(source); }, Qt::QueuedConnection);
}

} // namespace tl
