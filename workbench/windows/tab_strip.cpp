#include "workbench/windows/tab_strip.h"

#include "workbench/windows/design_font.h"
#include "workbench/windows/image_list.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace tl {

namespace {
// Tabs of the strip's height, whatever the style would make them.
class StripTabs : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override {
        return QSize(QTabBar::tabSizeHint(index).width(), TabStrip::kTabHeight);
    }
};

// Narrow side margins in the tabs, so that the four steps fit beside what stands right of them.
class NarrowTabMargins : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_TabBarTabHSpace) return 10;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};
} // namespace

TabStrip::TabStrip(QWidget* parent) : QWidget(parent), tabs_(new StripTabs(this)) {
    auto* margins = new NarrowTabMargins(QStyleFactory::create(style()->name()));
    margins->setParent(this);
    tabs_->setStyle(margins);
    tabs_->setIconSize(QSize(20, 20));
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(false);
    // The captions in the small size of the design's font; shortened only where even they do
    // not fit, rather than run under whatever stands beside them.
    tabs_->setFont(designFont(tabs_->font(), 10));
    tabs_->setElideMode(Qt::ElideRight);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int) { emit Click(); });
}

void TabStrip::addTab(const QString& caption, const ImageList& images, int image) {
    tabs_->addTab(images.icon(image), caption);
    layOutTabs();
}

int TabStrip::SelectedItem() const {
    return tabs_->currentIndex() + 1;
}

void TabStrip::setSelectedItem(int tab) {
    if (tab >= 1 && tab <= tabs_->count()) tabs_->setCurrentIndex(tab - 1);
}

void TabStrip::setTabRowWidth(int width) {
    tabRowWidth_ = width;
    layOutTabs();
}

void TabStrip::layOutTabs() {
    tabs_->resize(std::min({tabs_->sizeHint().width(), width(), tabRowWidth_}), kTabHeight);
}

void TabStrip::resizeEvent(QResizeEvent*) {
    layOutTabs();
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
