#include "ui/value_tip.h"

#include "platform/qt/colors.h"

#include <QPainter>
#include <QPointer>

namespace tl {

namespace {
// The design's one shared window, as the sliders find it.
QPointer<frmValueTip>& sharedTip() {
    static QPointer<frmValueTip> tip;
    return tip;
}

QColor sys(int index) {
    return QColor::fromRgb(bgrToQRgb(translateColorOrBlack(0x80000000u | unsigned(index))));
}
} // namespace

frmValueTip::frmValueTip(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    setFont(font);
    lblTip_ = new QLabel(this);
    lblTip_->setFont(font);
    lblTip_->setAutoFillBackground(false);
    lblTip_->setAttribute(Qt::WA_TranslucentBackground);
    QPalette pal = lblTip_->palette();
    pal.setColor(QPalette::WindowText, sys(COLOR_WINDOWTEXT));
    lblTip_->setPalette(pal);
    lblTip_->move(2, 1);
    drawFrame();
}

frmValueTip* frmValueTip::current() {
    return sharedTip().data();
}

frmValueTip& frmValueTip::open(QWidget* owner) {
    QPointer<frmValueTip>& tip = sharedTip();
    if (!tip) {
        tip = new frmValueTip(owner); // owned by the slider through Qt's parent model
    } else if (tip->parentWidget() != owner) {
        tip->setParent(owner, tip->windowFlags());
    }
    return *tip;
}

void frmValueTip::unload() {
    QPointer<frmValueTip>& tip = sharedTip();
    delete tip.data(); // never runs inside the tip's own handlers
    tip = nullptr;
}

void frmValueTip::resizeEvent(QResizeEvent*) {
    drawFrame();
}

void frmValueTip::drawFrame() {
    const int w = width(), h = height();
    if (w <= 0 || h <= 0) {
        canvas_ = QImage();
        return;
    }
    canvas_ = QImage(w, h, QImage::Format_RGB32);
    canvas_.fill(sys(COLOR_INFOBK));
    // Lines without their end point, like every line this program draws; the dark ones last,
    // so they own the top-right and bottom-left corners.
    QPainter p(&canvas_);
    const QColor light = sys(COLOR_3DLIGHT), dark = sys(COLOR_3DDKSHADOW);
    p.fillRect(QRect(0, 0, w, 1), light);
    p.fillRect(QRect(0, 0, 1, h), light);
    p.fillRect(QRect(w - 1, 0, 1, h), dark);
    p.fillRect(QRect(0, h - 1, w, 1), dark);
    update();
}

void frmValueTip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, canvas_);
}

} // namespace tl
