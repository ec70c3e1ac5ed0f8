#pragma once
// fAbout, the about box: the about picture, a line over its top right and an OK button, in a
// window without a title bar. OK or a double click on the picture closes it; a single click
// does nothing. It is made afresh for every showing.
#include <QDialog>

class QLabel;
class QPushButton;

namespace tl {

class PictureBoxControl;

class fAbout : public QDialog {
    Q_OBJECT
public:
    explicit fAbout(QWidget* parent = nullptr);

    PictureBoxControl* Image1;
    QLabel* Label9;
    QPushButton* cmdOK;

    void cmdOK_Click();
    void Image1_DblClick();

protected:
    // The window's fixed border, which the window manager does not draw for a box without a
    // title bar.
    void paintEvent(QPaintEvent* e) override;
};

} // namespace tl
