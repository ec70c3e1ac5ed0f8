#pragma once
// Dragging a function from the function tree onto the function basket's list. A drag starts
// only from a left press on the node that is already selected, once the pointer has moved the
// platform's drag distance; it shows the picture "drop" of iTab. Anything dropped on the list
// reports Dropped; what was dropped and where is not looked at.
#include <QImage>
#include <QObject>
#include <QPoint>
#include <functional>
#include <optional>

class QDrag;
class QListWidget;
class QMouseEvent;
class QTreeWidget;

namespace tl {

class FunctionDrag : public QObject {
    Q_OBJECT
public:
    FunctionDrag(QTreeWidget& tree, QListWidget& target, const QImage& dragPicture,
                 QObject* parent = nullptr);

    // Runs a drag that has begun: QDrag::exec unless replaced, so tests drop without the
    // platform's drag loop.
    std::function<void(QDrag&)> runDrag;

signals:
    // Something was dropped on the list; the drag may still be finishing.
    void Dropped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool treeMouse(const QMouseEvent& event);
    bool targetEvent(QEvent& event);
    void startDrag();

    QTreeWidget& tree_;
    QListWidget& target_;
    QImage dragPicture_;
    // Where the left button went down on the selected node, while it is held.
    std::optional<QPoint> pressedOnSelected_;
};

} // namespace tl
