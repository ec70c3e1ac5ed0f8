#pragma once
// The parameter panel of the step 2 page (frFactors): three slider rows, each a caption, a
// luxSlider, a value box and a fine scroll bar; the option check box with its caption; the two
// colour boxes. Built hidden at the designed places in the page's control column; the panel
// set-up shows what the current function uses.
#include <QLabel>
#include <array>

class QLineEdit;
class QScrollBar;

namespace tl {

class CheckBox;
class ColourBox;
class luxSlider;

// A caption that reports a click (the option's caption toggles the option).
class CaptionLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// Where the panel and the five special frames lie in the control column, one over the other.
inline constexpr double kPanelLeftTwips = 720, kPanelTopTwips = 6240;

// A hidden frame for the panel's controls (a plain container: the designs draw no border).
QWidget* panelFrame(QWidget* parent, const QRect& place);

struct ParameterPanel {
    // The panel's frames go into `column` (Frame_controls) at their design places.
    explicit ParameterPanel(QWidget* column);

    QWidget* frFactors;
    // Slider row i.
    std::array<QWidget*, 3> frFilter{};
    std::array<QLabel*, 3> lblFInfo{};
    std::array<luxSlider*, 3> sbFilter{};
    std::array<QLineEdit*, 3> lblFilterV{};
    std::array<QScrollBar*, 3> sbFilterV{};
    // Each slider's tag: its row's factor as text.
    std::array<QString, 3> sbFilterTag{};

    QWidget* frOption;
    CheckBox* chkOption;
    CaptionLabel* lblOption;

    QWidget* frColor;
    std::array<ColourBox*, 2> Col{};
};

} // namespace tl
