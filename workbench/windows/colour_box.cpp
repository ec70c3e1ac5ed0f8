#include "workbench/windows/colour_box.h"

#include "platform/qt/colors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

namespace tl {

ColourBox::ColourBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void ColourBox::setBackColor(uint32_t color) {
    backColor_ = color;
    update();
}

void ColourBox::setBorderStyle(int style) {
    borderStyle_ = style;
    update();
}

void ColourBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    const QColor fill = QColor::fromRgb(bgrToQRgb(backColor_));
    p.fillRect(r, fill);
    if (borderStyle_ == 1) {
        // One pixel on each edge, filled rather than stroked so no end point spills over.
        const QColor edge = palette().color(QPalette::WindowText);
        p.fillRect(QRect(0, 0, r.width(), 1), edge);
        p.fillRect(QRect(0, r.height() - 1, r.width(), 1), edge);
        p.fillRect(QRect(0, 0, 1, r.height()), edge);
        p.fillRect(QRect(r.width() - 1, 0, 1, r.height()), edge);
    }
    if (hasFocus()) {
        // A dotted frame inside the border, dark on a light colour and light on a dark one, so
        // it shows on whatever colour the box holds.
        p.setPen(QPen(fill.lightness() > 127 ? Qt::black : Qt::white, 1, Qt::DotLine));
        p.drawRect(r.adjusted(2, 2, -3, -3));
    }
}

void ColourBox::mousePressEvent(QMouseEvent*) {
    emit MouseDown();
}

void ColourBox::mouseReleaseEvent(QMouseEvent* e) {
    emit MouseUp();
    if (rect().contains(e->position().toPoint())) emit Click();
}

// Enter opens the picker at once; Space when it is let go, as it presses a button.
void ColourBox::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (e->modifiers() & ~Qt::KeypadModifier) break;
        emit Click();
        return;
    case Qt::Key_Space:
        if (e->modifiers()) break;
        return; // taken: the release clicks
    default:
        break;
    }
    QWidget::keyPressEvent(e);
}

void ColourBox::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space && !e->modifiers() && !e->isAutoRepeat()) {
        emit Click();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void ColourBox::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    update();
}

void ColourBox::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    update();
}

} // namespace tl
