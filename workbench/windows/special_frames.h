#pragma once
// The five special frames of the parameter panel, each in the panel's place and shown instead of
// it: the channel banks of Swap RGB (frBanks), the glass styles (FrmGlass), the curtain styles
// (FrmCurtain), the new size of Resize (FrResize) and the angle of Rotate Intelligently
// (FrRotate). Built hidden at their designed places, in their design state.
#include <QLineEdit>
#include <QScrollBar>
#include <array>
#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tl {

class CheckBox;

// A number box of the resize frame: reports that it got the focus.
class FocusLineEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    void GotFocus();

protected:
    void focusInEvent(QFocusEvent* e) override;
};

// sbDegrees: 180 at the top, -180 at the bottom, so its up arrow raises the angle. Qt puts the
// minimum at the top, so the bar holds the angle negated; read and set it as an angle only.
class AngleScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit AngleScrollBar(QWidget* parent = nullptr);
    int32_t Angle() const { return -value(); }
    // Clamped into -180 to 180.
    void setAngle(int32_t degrees);

signals:
    // The angle changed, by the user or by code.
    void Change();
};

struct SpecialFrames {
    explicit SpecialFrames(QWidget* column);

    // Swap RGB. The column boxes are indexed by the source channel they stand for (0 blue,
    // 1 green, 2 red); optChannel[0] is the red output's column, [1] green's, [2] blue's.
    QWidget* frBanks;
    std::array<QWidget*, 3> frChannel{}; // frRChannel, frGChannel, frBChannel
    std::array<std::array<CheckBox*, 3>, 3> optChannel{};
    std::array<CheckBox*, 3> chkInvt{};
    std::array<CheckBox*, 3> chkKill{};

    // Glass.
    QWidget* FrmGlass;
    std::array<QRadioButton*, 4> oo{}; // "Slanting", "Vertical", "Horizontal", "Squary"
    QComboBox* cbo;

    // Curtain.
    QWidget* FrmCurtain;
    std::array<QRadioButton*, 4> Curt{}; // "Horizontal", "Vertical", "Classy", "Whity"

    // Resize.
    QWidget* FrResize;
    FocusLineEdit* txtW;
    FocusLineEdit* txtH;
    QLabel* txtHH; // "will be adjusted at runtime", in the height box's place
    CheckBox* chkKeepProportions;
    CheckBox* chkInterpolate;

    // Rotate Intelligently.
    QWidget* FrRotate;
    QLineEdit* txtDegrees;
    AngleScrollBar* sbDegrees;
    std::array<QPushButton*, 2> cmd45{}; // 0 "+ 45º", 1 "- 45º"
    std::array<QPushButton*, 2> cmd90{}; // 0 "+ 90º", 1 "- 90º"
    CheckBox* chkAntialiasing;
};

} // namespace tl
