#include "workbench/windows/tab_strip.h"

#include "workbench/windows/image_list.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace tl {

TabStrip::TabStrip(QWidget* parent) : QWidget(parent), tabs_(new QTabBar(this)) {
    tabs_->setIconSize(QSize(20, 20));
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(false);
    tabs_->setStyleSheet(
        QStringLiteral("QTabBar::tab { height: %1px; padding: 0px 8px; }").arg(kTabHeight - 2));
    connect(tabs_, &QTabBar::currentChanged, this, [this](int) { emit Click(); });
}

void TabStrip::addTab(const QString& caption, const ImageList& images, int image) {
    tabs_->addTab(images.icon(image), caption);
    tabs_->resize(tabs_->sizeHint().width(), kTabHeight);
}

int TabStrip::SelectedItem() const {
    return tabs_->currentIndex() + 1;
}

void TabStrip::setSelectedItem(int tab) {
    if (tab >= 1 && tab <= tabs_->count()) tabs_->setCurrentIndex(tab - 1);
}

void TabStrip::resizeEvent(QResizeEvent*) {
    tabs_->resize(std::min(tabs_->sizeHint().width(), width()), kTabHeight);
}

void TabStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = QRect(0, kTabHeight - 1, width(), height() - kTabHeight + 1);
    frame.tabBarSize = tabs_->size();
    frame.shape = QTabBar::RoundedNorth;
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}

} // namespace tl
