/*
 * Keeps the panels in a vector numbered from 1; the setters ignore an unknown number but still
 * schedule a repaint. panelRect lays the panels out from left to right with kGap between them,
 * each at its shownWidth, the last one stretching; paintEvent draws each as a sunken frame with
 * its icon centred vertically, then its text clipped inside the frame.
 */
#include "workbench/windows/status_bar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <utility>

namespace tl {

namespace {
constexpr int kGap = 2; // between panels
constexpr int kTextInset = 3;
} // namespace

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
    // The height is set to kHeight here; the width stays as it was.
    resize(width(), kHeight);
}

void StatusBar::addPanel(int width, int minWidth, const QString& text) {
    panels_.push_back({width, minWidth, text, {}});
    update();
}

const StatusBar::Panel* StatusBar::panel(int index) const {
    if (index < 1 || index > panelCount()) return nullptr;
    // Panel 1 is panels_[0].
    return &panels_[size_t(index - 1)];
}

StatusBar::Panel* StatusBar::panel(int index) {
    // The non-const overload reuses the const lookup; the object it is called on is not const.
    return const_cast<Panel*>(std::as_const(*this).panel(index));
}

QString StatusBar::panelText(int index) const {
    const Panel* p = panel(index);
    return p ? p->text : QString();
}

void StatusBar::setPanelText(int index, const QString& text) {
    if (Panel* p = panel(index)) p->text = text;
    update();
}

QImage StatusBar::panelIcon(int index) const {
    const Panel* p = panel(index);
    return p ? p->icon : QImage();
}

void StatusBar::setPanelIcon(int index, const QImage& icon) {
    if (Panel* p = panel(index)) p->icon = icon;
    update();
}

int StatusBar::shownWidth(const Panel& p) const {
    // The text inset on both sides, and the picture with its own inset before the text.
    int contents = 2 * kTextInset + fontMetrics().horizontalAdvance(p.text);
    if (!p.icon.isNull()) contents += p.icon.width() + kTextInset;
    // For example, a width of 80 and text 120 pixels wide with no icon gives contents of 126, so
    // 126 is shown.
    return std::max(p.width, contents);
}

QRect StatusBar::panelRect(int index) const {
    if (index < 1 || index > panelCount()) return {};
    int left = kGap;
    for (int i = 1; i < index; ++i) left += shownWidth(panels_[size_t(i - 1)]) + kGap;
    const Panel& p = panels_[size_t(index - 1)];
    int w = shownWidth(p);
    // The last panel takes the rest: in a 400-pixel bar with left at 300 it is 400 - 300 - 2 = 98
    // wide, but never less than its minWidth.
    if (index == panelCount()) w = std::max(p.minWidth, width() - left - kGap);
    return QRect(left, kGap, w, height() - 2 * kGap);
}

void StatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    for (int i = 1; i <= panelCount(); ++i) {
        const QRect r = panelRect(i);
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.rect = r;
        frame.state |= QStyle::State_Sunken;
        frame.lineWidth = 1;
        style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
        const Panel& p = panels_[size_t(i - 1)];
        QRect textRect = r.adjusted(kTextInset, 0, -kTextInset, 0);
        if (!p.icon.isNull()) {
            const int top = r.top() + (r.height() - p.icon.height()) / 2;
            painter.drawImage(QPoint(textRect.left(), top), p.icon);
            textRect.setLeft(textRect.left() + p.icon.width() + kTextInset);
        }
        // The clip stays one pixel inside the frame, so long text never overwrites its border; the
        // icon is drawn before the clip is set.
        painter.setClipRect(r.adjusted(1, 1, -1, -1));
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, p.text);
        // Turned off again so that the next panel's frame is not clipped to this panel.
        painter.setClipping(false);
    }
}

} // namespace tl
