#pragma once
// Typed and spun input of the colour picker's six component boxes. A typed value is applied
// once typing pauses for 500 ms (tmrKeyboard); a spinner click is applied at once. The pending
// kind ("rgb" or "hsb") is kept in the timer's tag.
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>

class QLineEdit;
class QScrollBar;

namespace tl {

class fGradient;

inline const QString kKindRgb = QStringLiteral("rgb");
inline const QString kKindHsb = QStringLiteral("hsb");

// One component: its box with the spinner beside it, and whether it is a channel ("rgb") or an
// HSB component ("hsb").
struct ComponentRow {
    QLineEdit* box = nullptr;
    QScrollBar* spinner = nullptr;
    bool rgb = false;
};

// The six components in the order hue, saturation, brightness, red, green, blue, and the
// largest value of each (the spinners' range; the smallest is 0).
enum ComponentIndex : int { CompHue, CompSat, CompBri, CompRed, CompGreen, CompBlue };
constexpr std::array<int32_t, 6> kComponentMaximum{359, 100, 100, 255, 255, 255};

class ComponentInput : public QObject {
    Q_OBJECT
public:
    ComponentInput(fGradient& picker, const std::array<ComponentRow, 6>& rows);

    // The kind of input waiting to be applied; empty when none.
    const QString& tag() const { return tag_; }
    QTimer& tmrKeyboard() { return timer_; }

    // Marks typed input of this kind pending and starts the 500 ms afresh; input of the other
    // kind still pending is applied first.
    void ScheduleKeyboardUpdate(const QString& kind);
    // Applies the pending input. The tag is taken and cleared first, so the box writes that
    // applying causes (and the spinner runs they set off) find nothing left to apply.
    void tmrKeyboard_Timer();
    // Drops typed input still pending: a colour set by other means must not be mixed with it.
    void discardPending();
    // As loaded: nothing pending, the timer running.
    void restoreDesign();

    // Change handlers of a box and of a spinner.
    void boxChanged(int index);
    void spinnerChanged(int index);

private:
    fGradient& picker_;
    std::array<ComponentRow, 6> rows_;
    QTimer timer_;
    QString tag_;
};

} // namespace tl
