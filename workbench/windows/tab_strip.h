#pragma once
// A tab strip: a row of tabs at the top and a raised client frame below them. It owns no
// pages: the window lays its pages over the client area and shows the chosen one.
#include <QWidget>

class QTabBar;

namespace tl {

class ImageList;

class TabStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabHeight = 23;

    explicit TabStrip(QWidget* parent = nullptr);

    // A tab showing picture `image` of the list.
    void addTab(const QString& caption, const ImageList& images, int image);
    QTabBar& tabs() { return *tabs_; }
    // The selected tab, from 1; 0 when none.
    int SelectedItem() const;
    void setSelectedItem(int tab);
    // The tabs take at most this width; captions that do not fit are shortened.
    void setTabRowWidth(int width);

signals:
    // The selected tab changed, by the user or by code.
    void Click();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void layOutTabs();

    QTabBar* tabs_;
    int tabRowWidth_ = QWIDGETSIZE_MAX;
};

} // namespace tl
