#pragma once
// frmValueTip: the one small window, shared by every slider, that shows a slider's value beside
// its thumb while the thumb is held. Borderless, never activated, with no task-bar entry; it
// comes into being at its first use and is closed at every mouse release on a slider.
#include <QImage>
#include <QLabel>
#include <QWidget>

namespace tl {

class frmValueTip : public QWidget {
    Q_OBJECT
public:
    // The open tip window, or none.
    static frmValueTip* current();
    // The tip window, made now when none is open; it lives no longer than `owner`.
    static frmValueTip& open(QWidget* owner);
    // Closes (destroys) the open tip window, if any.
    static void unload();

    QLabel& lblTip() { return *lblTip_; }
    const QLabel& lblTip() const { return *lblTip_; }
    // The persistent drawing: background and the four border lines.
    const QImage& canvas() const { return canvas_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit frmValueTip(QWidget* owner);
    void drawFrame();

    QLabel* lblTip_ = nullptr; // owned by this window
    QImage canvas_;
};

} // namespace tl
