/*
 * Connects each of the six component rows to the picker. Editing a box copies its number into the
 * spinner and, unless the picker is updating itself, marks input of the row's kind pending. Moving
 * a spinner writes its value into the box and applies it at once. The pending kind lives in tag_;
 * tmrKeyboard_Timer takes it, stops the timer and pushes the typed values into fGradient through
 * setColor, followed by RefreshAll for RGB or InvalidateForm for HSB.
 */
#include "ui/colour_picker_input.h"

#include "platform/core/guarded.h"
#include "platform/core/numeric.h"
#include "ui/colour_models.h"
#include "ui/colour_picker.h"
#include "ui/numeric_input.h"
#include "ui/picker_mapping.h"

#include <QLineEdit>
#include <QScrollBar>
#include <utility>

namespace tl {
namespace {

// A missing box reads as 0.
double numberIn(const QLineEdit* box) {
    return box ? Val(box->text()) : 0.0;
}

} // namespace

ComponentInput::ComponentInput(fGradient& picker, const std::array<ComponentRow, 6>& rows)
    : QObject(&picker), picker_(picker), rows_(rows) {
    timer_.setInterval(500);
    connect(&timer_, &QTimer::timeout, this, [this] { guarded([this] { tmrKeyboard_Timer(); }); });
    for (int i = 0; i < 6; ++i) {
        ComponentRow& row = rows_[std::size_t(i)];
        // Rows lacking a box or a spinner get no handlers.
        if (!row.box || !row.spinner) continue;
        // Both fire on changes made by code too, as the window relies on.
        connect(row.box, &QLineEdit::textChanged, this,
                [this, i] { guarded([this, i] { boxChanged(i); }); });
        connect(row.spinner, &QScrollBar::valueChanged, this,
                [this, i] { guarded([this, i] { spinnerChanged(i); }); });
    }
}

void ComponentInput::boxChanged(int index) {
    const ComponentRow& row = rows_.at(std::size_t(index));
    SyncScrollWithText(*row.box, *row.spinner);
    // While the picker is Updating, its own writes into the boxes schedule nothing, so setting a
    // colour does not feed back into itself.
    if (!picker_.Updating()) ScheduleKeyboardUpdate(row.rgb ? kKindRgb : kKindHsb);
}

void ComponentInput::spinnerChanged(int index) {
    const ComponentRow& row = rows_.at(std::size_t(index));
    row.box->setText(QString::number(row.spinner->value()));
    // The box write above runs boxChanged, which may mark the kind pending; this call applies it
    // now instead of after the pause.
    tmrKeyboard_Timer();
}

void ComponentInput::ScheduleKeyboardUpdate(const QString& kind) {
    if (!tag_.isEmpty() && tag_ != kind) {
        // Apply the other kind first; it rewrites every box, so the box being typed into gets
        // its text back afterwards. A control without text has nothing to save.
        auto* active = qobject_cast<QLineEdit*>(picker_.focusWidget());
        const QString saved = active ? active->text() : QString();
        tmrKeyboard_Timer();
        if (active) active->setText(saved);
    }
    tag_ = kind;
    timer_.start(); // restarts the 500 ms
}

void ComponentInput::tmrKeyboard_Timer() {
    const QString tag = std::exchange(tag_, QString());
    timer_.stop();
    if (tag == kKindRgb) {
        const auto channel = [this](int i) {
            // Each channel is clamped to 0..255 before conversion: "300" gives 255, "-5" gives 0,
            // and text that is not a number gives whatever Val returns, clamped the same way.
            return int32_t(clampByte(ClampValue(numberIn(rows_[std::size_t(i)].box), 0, 255)));
        };
        // Only the three channels come from the boxes; the top byte of the current colour is
        // carried over.
        const uint32_t fourth = picker_.Color() & 0xFF000000u;
        const int32_t r = channel(CompRed), g = channel(CompGreen), b = channel(CompBlue);
        HSBColor hsb = picker_.CurrentHSB();
        hsb.hue = -1;
        picker_.setCurrentHSB(hsb);
        picker_.setColor(fourth | rgbColor(r, g, b));
        picker_.RefreshAll();
    } else if (tag == kKindHsb) {
        HSBColor hsb;
        // Out-of-range values are clamped: a hue of 400 becomes 359, a saturation of 120 becomes
        // 100.
        hsb.hue = ClampValue(numberIn(rows_[CompHue].box), 0, 359);
        hsb.saturation = ClampValue(numberIn(rows_[CompSat].box), 0, 100);
        hsb.brightness = ClampValue(numberIn(rows_[CompBri].box), 0, 100);
        picker_.setCurrentHSB(hsb);
        picker_.setColor(HSBToRGB(hsb));
        // RefreshAll is not used here because it recomputes everything from the RGB value, which
        // would replace the HSB just typed.
        picker_.InvalidateForm();
    }
}

void ComponentInput::discardPending() {
    tag_.clear();
    timer_.stop();
}

void ComponentInput::restoreDesign() {
    tag_.clear();
    // With the tag empty, the next timeout only stops the timer.
    timer_.start();
}

} // namespace tl
