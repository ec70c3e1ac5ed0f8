#pragma once
// Splitter: divides its own area between two panes with a draggable bar, vertical (left and
// right panes) or horizontal (top and bottom panes). The bar's place is kept as a percentage,
// so the division survives resizing. While the user drags, only a grey feedback bar (the
// mover) follows the pointer; at the release the bar jumps there and the panes are laid out.
//
// Lengths are twips, as the window's design gives them (15 to a pixel); they become whole
// pixels only when a child window is placed. Panes are any widgets, normally children of the
// splitter, including another splitter; the splitter never owns them.
#include "platform/qt/property_store.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <cstdint>

namespace tl {

class Splitter : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTwipsPerPixel = 15;

    // A new control as first placed in a designer: default values, no layout, and panes are
    // left alone until its stored properties are read in a running window.
    explicit Splitter(QWidget* parent = nullptr);

    QWidget* ContainerHwnd() const { return parentWidget(); }
    QWidget* hwnd() { return this; }

    // Held by the bar: a disabled bar takes no mouse input. Hides QWidget::setEnabled.
    bool Enabled() const;
    void setEnabled(bool on);

    // Places the bar where the mover stands and, in a running window, lays out the panes.
    void Refresh();

    QObject* LeftOrTopControl() const { return leftOrTop_.data(); }
    void setLeftOrTopControl(QObject* pane);
    // 1: horizontal bar (top and bottom panes); anything else: vertical bar.
    int32_t Orientation() const { return orientation_; }
    void setOrientation(int32_t v);
    QObject* RightOrBottomControl() const { return rightOrBottom_.data(); }
    void setRightOrBottomControl(QObject* pane);
    int32_t SplitterWidth() const { return splitterWidth_; } // twips
    void setSplitterWidth(int32_t v);
    int32_t SplitterPosition() const { return position_; } // percent
    void setSplitterPosition(int32_t v);
    int32_t SplitterMax() const { return max_; }
    void setSplitterMax(int32_t v);
    int32_t SplitterMin() const { return min_; }
    void setSplitterMin(int32_t v);
    uint32_t SplitterColor() const { return color_; }
    void setSplitterColor(uint32_t color);

    // The stored design. `runMode` is the container's word: true in a running window, false in
    // a form designer (where the bar follows the properties but no pane is moved).
    void readProperties(const PropertyStore& store, bool runMode = true);
    void writeProperties(PropertyStore& store) const;
    bool runMode() const { return runMode_; }

    // The bar and the mover, and their rectangles in twips.
    QWidget& bar() { return *bar_; }
    QWidget& mover() { return *mover_; }
    QRectF barRect() const { return barRect_; }
    QRectF moverRect() const { return moverRect_; }

signals:
    void Resize();
    void SplitComplete();
    void SplitMove();
    void SplitBegin();
    // The change notice: the named property is to be stored with the window's design.
    void PropertyChanged(const QString& name);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeMoverBar();
    void layoutBars() {
        placeMoverBar();
        Refresh();
    }
    QRectF barRectAt(int32_t position) const;
    void setBarRect(const QRectF& r);
    void setMoverRect(const QRectF& r);
    void applyBarColor();
    void applyCursor();
    void pressBar();
    void moveOnBar(double x, double y);
    void releaseBar();
    double twipsW() const { return double(width()) * kTwipsPerPixel; }
    double twipsH() const { return double(height()) * kTwipsPerPixel; }

    int32_t splitterWidth_ = 70;
    QPointer<QObject> leftOrTop_;
    int32_t orientation_ = 0;
    QPointer<QObject> rightOrBottom_;
    int32_t position_ = 50, max_ = 90, min_ = 10;
    uint32_t color_ = 0x8000000Fu;
    bool runMode_ = false;

    bool dragging_ = false; // a button pressed on the bar is held
    QRectF barRect_, moverRect_;
    QWidget* bar_ = nullptr;   // owned by this control
    QWidget* mover_ = nullptr; // owned by this control
};

} // namespace tl
