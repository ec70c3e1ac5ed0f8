#pragma once
// The status bar of the main window: panels side by side, each with a width and a minimum
// width, a text and an optional icon. A panel is as wide as designed, or wider where its text
// and icon need it (a count of 100,000 files, a long file name); the last panel takes the room
// the others leave, never less than its minimum.
#include <QImage>
#include <QString>
#include <QWidget>
#include <vector>

namespace tl {

class StatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 22;

    struct Panel {
        int width = 0;    // pixels
        int minWidth = 0; // pixels
        QString text;
        QImage icon;
    };

    explicit StatusBar(QWidget* parent = nullptr);

    // Panels are numbered from 1.
    void addPanel(int width, int minWidth, const QString& text = {});
    int panelCount() const { return int(panels_.size()); }
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString& text);
    QImage panelIcon(int panel) const;
    void setPanelIcon(int panel, const QImage& icon);
    // The panel's place in the bar, in pixels; empty for an unknown panel.
    QRect panelRect(int panel) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    // A panel's width in the bar: its own, or what its contents need.
    int shownWidth(const Panel& p) const;
    const Panel* panel(int index) const;
    Panel* panel(int index);
    std::vector<Panel> panels_;
};

} // namespace tl
