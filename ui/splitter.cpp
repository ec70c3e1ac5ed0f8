#include "ui/splitter.h"

#include "platform/core/numeric.h"
#include "platform/qt/colors.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>

namespace tl {

namespace {
constexpr uint32_t kButtonFace = 0x8000000Fu;

// ⌊a / 100⌋ for a of either sign.
int64_t floorPercent(int64_t a) {
    int64_t q = a / 100;
    if (a % 100 != 0 && a < 0) --q;
    return q;
}

int toPixel(double twips) {
    return toInt32(twips / Splitter::kTwipsPerPixel).value_or(0);
}

// A rectangle in twips as whole pixels; its edges are converted, not its size, so panes that
// meet in twips still meet in pixels and the last one ends at the control's edge.
QRect pixelRect(const QRectF& r) {
    const int l = toPixel(r.left()), t = toPixel(r.top());
    const int rt = toPixel(r.left() + r.width()), b = toPixel(r.top() + r.height());
    return QRect(l, t, std::max(rt - l, 0), std::max(b - t, 0));
}

// A pane's Move: only a widget has one.
bool movePane(QObject* pane, double left, double top, double width, double height) {
    auto* w = qobject_cast<QWidget*>(pane);
    if (!w) return false;
    // Sizes never go below 0, so a bar pushed to the edge leaves an empty pane, not an error.
    w->setGeometry(pixelRect(QRectF(left, top, std::max(width, 0.0), std::max(height, 0.0))));
    return true;
}
} // namespace

Splitter::Splitter(QWidget* parent) : QWidget(parent) {
    bar_ = new QWidget(this);
    bar_->setAutoFillBackground(true);
    QPalette pal = bar_->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0)); // the design colour
    bar_->setPalette(pal);
    bar_->setMouseTracking(true);
    bar_->installEventFilter(this);

    mover_ = new QWidget(this);
    mover_->setAutoFillBackground(true);
    QPalette mp = mover_->palette();
    mp.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    mover_->setPalette(mp);
    mover_->hide();
    applyCursor();
}

bool Splitter::Enabled() const {
    return bar_->isEnabledTo(this);
}

void Splitter::setEnabled(bool on) {
    bar_->setEnabled(on);
    emit PropertyChanged(QStringLiteral("Enabled"));
}

QRectF Splitter::barRectAt(int32_t position) const {
    const double sw = splitterWidth_;
    if (orientation_ == 1) {
        const double h = twipsH();
        return QRectF(0, double(floorPercent(int64_t(position) * int64_t(h))), twipsW(), sw);
    }
    const double w = twipsW();
    return QRectF(double(floorPercent(int64_t(position) * int64_t(w))), 0, sw, twipsH());
}

void Splitter::setBarRect(const QRectF& r) {
    barRect_ = r;
    bar_->setGeometry(pixelRect(r));
}

void Splitter::setMoverRect(const QRectF& r) {
    moverRect_ = r;
    mover_->setGeometry(pixelRect(r));
}

void Splitter::placeMoverBar() {
    setMoverRect(barRectAt(position_));
}

void Splitter::Refresh() {
    setBarRect(moverRect_);
    if (!runMode_) return;
    const double w = twipsW(), h = twipsH(), sw = splitterWidth_;
    // A pane that cannot be moved stops the layout, leaving the other where it was.
    if (orientation_ == 1) {
        const double t = barRect_.top();
        if (leftOrTop_ && !movePane(leftOrTop_, 0, 0, w, t)) return;
        if (rightOrBottom_ && !movePane(rightOrBottom_, 0, t + sw, w, h - t - sw)) return;
    } else {
        const double l = barRect_.left();
        if (leftOrTop_ && !movePane(leftOrTop_, 0, 0, l, h)) return;
        if (rightOrBottom_ && !movePane(rightOrBottom_, l + sw, 0, w - l - sw, h)) return;
    }
}

void Splitter::resizeEvent(QResizeEvent*) {
    emit Resize();
    layoutBars();
}

void Splitter::applyBarColor() {
    QPalette pal = bar_->palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(bgrToQRgb(translateColorOrBlack(color_))));
    bar_->setPalette(pal);
}

void Splitter::applyCursor() {
    bar_->setCursor(orientation_ == 1 ? Qt::SizeVerCursor : Qt::SizeHorCursor);
}

void Splitter::setLeftOrTopControl(QObject* pane) {
    leftOrTop_ = pane;
    emit PropertyChanged(QStringLiteral("LeftOrTopControl"));
    Refresh();
}

void Splitter::setRightOrBottomControl(QObject* pane) {
    rightOrBottom_ = pane;
    emit PropertyChanged(QStringLiteral("RightOrBottomControl"));
    Refresh();
}

void Splitter::setOrientation(int32_t v) {
    orientation_ = v;
    applyCursor();
    setBarRect(barRectAt(position_));
    setMoverRect(barRect_);
    emit PropertyChanged(QStringLiteral("Orientation"));
}

void Splitter::setSplitterWidth(int32_t v) {
    splitterWidth_ = v;
    emit PropertyChanged(QStringLiteral("SplitterWidth"));
    layoutBars();
}

void Splitter::setSplitterPosition(int32_t v) {
    // Max first, then Min: when the limits cross, Min wins.
    if (v > max_) v = max_;
    if (v < min_) v = min_;
    position_ = v;
    emit PropertyChanged(QStringLiteral("SplitterPosition"));
    layoutBars();
}

void Splitter::setSplitterMax(int32_t v) {
    // Only the first rule that applies: a negative value becomes 1 even below Min.
    if (v < 0)
        v = 1;
    else if (v > 100)
        v = 99;
    else if (v < min_)
        v = min_ + 1;
    max_ = v;
    emit PropertyChanged(QStringLiteral("SplitterMax"));
    layoutBars();
}

void Splitter::setSplitterMin(int32_t v) {
    // Each rule in turn: 120 becomes 99, and then Max - 1 when 99 lies above Max.
    if (v > 100) v = 99;
    if (v < 0) v = 1;
    if (v > max_) v = max_ - 1;
    min_ = v;
    emit PropertyChanged(QStringLiteral("SplitterMin"));
    layoutBars();
}

void Splitter::setSplitterColor(uint32_t color) {
    color_ = color;
    applyBarColor();
    emit PropertyChanged(QStringLiteral("SplitterColor"));
}

void Splitter::pressBar() {
    dragging_ = true;
    setMoverRect(barRect_);
    mover_->show();
    mover_->raise();
    emit SplitBegin();
}

void Splitter::moveOnBar(double x, double y) {
    // Only a drag moves the mover and the position: a pointer merely passing over the bar
    // would otherwise rewrite the stored position.
    if (dragging_) {
        const bool horizontalBar = orientation_ == 1;
        const double start = horizontalBar ? barRect_.top() : barRect_.left();
        const double offset = horizontalBar ? y : x;
        const double extent = horizontalBar ? twipsH() : twipsW();
        const auto newpos = toInt32(start + offset);
        const int64_t lo = floorPercent(int64_t(min_) * int64_t(extent));
        const int64_t hi = floorPercent(int64_t(max_) * int64_t(extent));
        if (newpos && lo < *newpos && *newpos < hi) {
            if (horizontalBar)
                setMoverRect(QRectF(0, start + offset, twipsW(), splitterWidth_));
            else
                setMoverRect(QRectF(start + offset, 0, splitterWidth_, twipsH()));
            // As a quotient of quotients, as the design computes it; a newpos of 0 (only
            // with a negative Min) stands for the limit 0.
            const double pct = *newpos == 0 ? 0.0 : 100.0 / (extent / double(*newpos));
            if (const auto p = floorToInt32(pct)) position_ = *p;
        }
    }
    emit SplitMove();
}

void Splitter::releaseBar() {
    dragging_ = false;
    setBarRect(moverRect_);
    mover_->hide();
    Refresh();
    emit SplitComplete();
}

bool Splitter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != bar_) return QWidget::eventFilter(watched, event);
    // A disabled bar takes no mouse input, whatever reaches its filter.
    if (!bar_->isEnabled()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        pressBar();
        return true;
    case QEvent::MouseMove: {
        const QPointF p = static_cast<QMouseEvent*>(event)->position();
        moveOnBar(double(toSingle(p.x() * kTwipsPerPixel)),
                  double(toSingle(p.y() * kTwipsPerPixel)));
        return true;
    }
    case QEvent::MouseButtonRelease:
        releaseBar();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void Splitter::readProperties(const PropertyStore& store, bool runMode) {
    runMode_ = runMode;
    bar_->setEnabled(store.readBool(QStringLiteral("Enabled"), true));
    leftOrTop_ = store.readObject(QStringLiteral("LeftOrTopControl"));
    rightOrBottom_ = store.readObject(QStringLiteral("RightOrBottomControl"));
    setSplitterColor(store.readColor(QStringLiteral("SplitterColor"), kButtonFace));
    setSplitterWidth(store.readInt(QStringLiteral("SplitterWidth"), 70));
    setSplitterMax(store.readInt(QStringLiteral("SplitterMax"), 90));
    setSplitterMin(store.readInt(QStringLiteral("SplitterMin"), 10));
    setSplitterPosition(store.readInt(QStringLiteral("SplitterPosition"), 50));
    setOrientation(store.readInt(QStringLiteral("Orientation"), 0));
    applyBarColor();
}

void Splitter::writeProperties(PropertyStore& store) const {
    store.writeBool(QStringLiteral("Enabled"), Enabled(), true);
    store.writeObject(QStringLiteral("LeftOrTopControl"), leftOrTop_.data());
    store.writeInt(QStringLiteral("Orientation"), orientation_, 0);
    store.writeObject(QStringLiteral("RightOrBottomControl"), rightOrBottom_.data());
    store.writeInt(QStringLiteral("SplitterPosition"), position_, 50);
    store.writeInt(QStringLiteral("SplitterMax"), max_, 90);
    store.writeInt(QStringLiteral("SplitterMin"), min_, 10);
    store.writeColor(QStringLiteral("SplitterColor"), color_, kButtonFace);
    store.writeInt(QStringLiteral("SplitterWidth"), splitterWidth_, 70);
}

} // namespace tl
