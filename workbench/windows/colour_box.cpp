#include "workbench/windows/colour_box.h"

#include "platform/qt/colors.h"

#include <QMouseEvent>
#include <QPainter>

namespace tl {

ColourBox::ColourBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    p.fillRect(r, QColor::fromRgb(bgrToQRgb(backColor_)));
    if (borderStyle_ != 1) return;
    // One pixel on each edge, filled rather than stroked so no end point spills over.
    const QColor edge = palette().color(QPalette::WindowText);
    p.fillRect(QRect(0, 0, r.width(), 1), edge);
    p.fillRect(QRect(0, r.height() - 1, r.width(), 1), edge);
    p.fillRect(QRect(0, 0, 1, r.height()), edge);
    p.fillRect(QRect(r.width() - 1, 0, 1, r.height()), edge);
}

void ColourBox::mousePressEvent(QMouseEvent*) {
    emit MouseDown();
}

void ColourBox::mouseReleaseEvent(QMouseEvent* e) {
    emit MouseUp();
    if (rect().contains(e->position().toPoint())) emit Click();
}

} // namespace tl
