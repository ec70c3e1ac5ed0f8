#pragma once
// A list in report view, as the step 1 page shows its folder list and image basket: rows of
// columns with small icons, several rows selectable at once, no tree. Besides the item signals
// of QTreeWidget it reports the keys pressed in it, the start of a drag of its rows, and a drop
// of another list's rows, naming that list.
//
// A drag starts only when the left button went down over a row that was already selected and
// the pointer then moved; a press on any other row only selects, as a list does. The rows
// travel by name: a drop carries the source list's object name, and the target reads what it
// needs from that list itself.
#include <QTreeWidget>
#include <functional>
#include <vector>

namespace tl {

class ListView : public QTreeWidget {
    Q_OBJECT
public:
    // The MIME type of a drag of list rows; its data is the source list's object name.
    static constexpr const char* kRowsMimeType = "application/x-tessaloom-list-rows";

    explicit ListView(QWidget* parent = nullptr);

    // Rows that can be dragged out of this list; a drag start is reported by DragStart.
    void setDragSource(bool on);
    // Drops of list rows are taken and reported by DragDrop.
    void setDropTarget(bool on);

    // The positions of the selected rows, from the top down.
    std::vector<std::size_t> selectedRows() const;

    // Ticks or clears every row's check box as `ticked(row)` says, with one change report for
    // all the rows at the end: a report per row makes the tree's model search for each row
    // among all of them on the first pass, which grows with the square of the list.
    void setTicks(const std::function<bool(std::size_t row)>& ticked);

signals:
    // A key went down, before the list handles it.
    void KeyDown(int key);
    // The user drags this list's rows: the receiver builds and runs the drag.
    void DragStart();
    // Rows of the list named `sourceName` were dropped on this list (reported from the event
    // loop right after the drop).
    void DragDrop(const QString& sourceName);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool pressOnSelectedRow_ = false; // the last press was the left button on a selected row
};

} // namespace tl
