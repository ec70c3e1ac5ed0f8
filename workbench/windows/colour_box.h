#pragma once
// A colour box of the parameter panel (Col): a small box filled with its colour inside a
// single-line border. Its owner takes the border away while a mouse button is held on it, so the
// box looks pressed; a release over the box is a click, reported after the release. It takes the
// focus, shows it with a dotted frame, and reports Enter and Space as a click, so the picker
// opens without a mouse.
#include <QWidget>
#include <cstdint>

namespace tl {

class ColourBox : public QWidget {
    Q_OBJECT
public:
    explicit ColourBox(QWidget* parent = nullptr);

    // 0x00BBGGRR.
    uint32_t BackColor() const { return backColor_; }
    void setBackColor(uint32_t color);
    // 0 none, 1 single line.
    int BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int style);

signals:
    void MouseDown();
    void MouseUp();
    void Click();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    uint32_t backColor_ = 0;
    int borderStyle_ = 1;
};

} // namespace tl
