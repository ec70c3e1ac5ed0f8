#include "workbench/windows/function_drag.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QTreeWidget>
#include <exception>

namespace tl {

namespace {

// What the drag carries: the node's text, in a form no other program reads.
constexpr const char* kFunctionNodeFormat = "application/x-tessaloom-function-node";

// The drop is taken as a copy, whatever was offered: a program that offered a move must never
// take it as leave to delete its own data.
bool acceptAsCopy(QDropEvent& event) {
    if (!(event.possibleActions() & Qt::CopyAction)) {
        event.ignore();
        return false;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return true;
}

} // namespace

FunctionDrag::FunctionDrag(QTreeWidget& tree, QListWidget& target, const QImage& dragPicture,
                           QObject* parent)
    : QObject(parent), runDrag([](QDrag& drag) { drag.exec(Qt::CopyAction); }), tree_(tree),
      target_(target), dragPicture_(dragPicture) {
    tree_.viewport()->installEventFilter(this);
    target_.setAcceptDrops(true);
    target_.viewport()->setAcceptDrops(true);
    target_.viewport()->installEventFilter(this);
}

bool FunctionDrag::eventFilter(QObject* watched, QEvent* event) {
    // No exception may reach Qt's loop; an event that failed is left to the control.
    try {
        if (watched == tree_.viewport()) {
            switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
            case QEvent::MouseButtonRelease:
                return treeMouse(static_cast<const QMouseEvent&>(*event));
            default:
                return false;
            }
        }
        if (watched == target_.viewport()) return targetEvent(*event);
    } catch (const std::exception& e) {
        qWarning("drag handler ended by an error: %s", e.what());
    } catch (...) {
        qWarning("drag handler ended by an unknown error");
    }
    return false;
}

bool FunctionDrag::treeMouse(const QMouseEvent& event) {
    const QPoint at = event.position().toPoint();
    switch (event.type()) {
    case QEvent::MouseButtonPress: {
        // Judged before the tree handles the press: a press on another node selects it and
        // never drags.
        const QTreeWidgetItem* node = tree_.itemAt(at);
        const QTreeWidgetItem* selected = tree_.currentItem();
        if (event.button() == Qt::LeftButton && node && node == selected && selected->isSelected())
            pressedOnSelected_ = at;
        else
            pressedOnSelected_.reset();
        return false;
    }
    case QEvent::MouseMove:
        if (!pressedOnSelected_) return false;
        if (!(event.buttons() & Qt::LeftButton)) {
            pressedOnSelected_.reset();
            return false;
        }
        // Held back from the tree, whose selection would otherwise follow the pointer.
        if ((at - *pressedOnSelected_).manhattanLength() >= QApplication::startDragDistance()) {
            pressedOnSelected_.reset();
            startDrag();
        }
        return true;
    default:
        pressedOnSelected_.reset();
        return false;
    }
}

void FunctionDrag::startDrag() {
    const QTreeWidgetItem* node = tree_.currentItem();
    if (!node) return;
    // Parented to the tree: a drag that never ran goes with it, one that ran deletes itself.
    auto* drag = new QDrag(&tree_);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kFunctionNodeFormat), node->text(0).toUtf8());
    drag->setMimeData(data);
    if (!dragPicture_.isNull()) {
        drag->setPixmap(QPixmap::fromImage(dragPicture_));
        drag->setHotSpot(QPoint(dragPicture_.width() / 2, dragPicture_.height() / 2));
    }
    runDrag(*drag);
}

bool FunctionDrag::targetEvent(QEvent& event) {
    switch (event.type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        acceptAsCopy(static_cast<QDropEvent&>(event));
        return true;
    case QEvent::Drop:
        if (acceptAsCopy(static_cast<QDropEvent&>(event))) emit Dropped();
        return true;
    default:
        return false;
    }
}

} // namespace tl
