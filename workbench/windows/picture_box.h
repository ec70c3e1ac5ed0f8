#pragma once
// A picture box: a box that shows its picture at 1:1 from its top-left corner, clipped, on its
// background colour, and keeps a persistent image (the background, the picture and whatever was
// drawn while AutoRedraw was on). With AutoRedraw off, drawing goes to the window only and is
// gone at the next Refresh. Every pixel is painted exactly as held: a live preview shows the
// engine's result pixel for pixel.
#include "platform/qt/picture_qt.h"

#include <QImage>
#include <QWidget>
#include <cstdint>

namespace tl {

class PictureBoxControl : public QWidget {
    Q_OBJECT
public:
    explicit PictureBoxControl(QWidget* parent = nullptr);

    // The picture ("none" is an empty pointer). Assigning one redraws the persistent image
    // from the background and the new picture; with AutoSize the box takes the picture's size.
    const PicturePtr& Picture() const { return picture_; }
    void setPicture(PicturePtr picture);
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool on);
    // 0x00BBGGRR or a system colour.
    uint32_t BackColor() const { return backColor_; }
    void setBackColor(uint32_t color);

    bool AutoRedraw() const { return autoRedraw_; }
    void setAutoRedraw(bool on);

    // The persistent image, Format_RGB32, of the box's size.
    const QImage& Image() const { return image_; }
    // Where drawing goes: the persistent image with AutoRedraw on, else the window only. Call
    // Refresh (or update) to show it.
    QImage& drawingSurface() { return autoRedraw_ ? image_ : window_; }

    // Clears all drawing: the image is the background and the picture again.
    void Cls();
    // Repaints now from the persistent image; window-only drawing is gone.
    void Refresh();
    // The picture becomes a copy of the persistent image ("picture = image").
    void setPictureFromImage();

    // The mouse masks the handlers take: button 1 left, 2 right, 4 middle; shift 1 Shift,
    // 2 Ctrl, 4 Alt.
    static int buttonMask(Qt::MouseButtons buttons);
    static int shiftMask(Qt::KeyboardModifiers modifiers);

signals:
    void MouseDown(int button, int shift, float x, float y);
    void MouseMove(int button, int shift, float x, float y);
    void MouseUp(int button, int shift, float x, float y);
    void Click();
    void DblClick();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    // The background and the picture in an image of the box's size.
    QImage composeBase() const;
    void clearWindowDrawing();

    PicturePtr picture_;
    bool autoSize_ = false;
    bool autoRedraw_ = false;
    uint32_t backColor_ = 0x8000000Fu; // button face
    QImage image_;
    QImage window_; // window-only drawing, transparent where nothing was drawn
};

} // namespace tl
