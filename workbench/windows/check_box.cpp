/*
 * Maps the stored check values 0, 1 and 2 to Qt's check states and back. CheckBox can show all
 * three states, but a user's click moves it only between ticked and clear.
 */
#include "workbench/windows/check_box.h"

namespace tl {

std::optional<Qt::CheckState> checkStateOfValue(int32_t value) {
    switch (value) {
    case 0:
        return Qt::Unchecked;
    case 1:
        return Qt::Checked;
    case 2:
        return Qt::PartiallyChecked;
    default:
        // An out-of-range value such as 3 or -1 gives nothing, and setValue then leaves the box
        // unchanged.
        return std::nullopt;
    }
}

uint8_t valueOfCheckState(Qt::CheckState state) {
    switch (state) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    case Qt::Unchecked:
        break;
    }
    return 0;
}

CheckBox::CheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    setTristate(true); // so that the grey state can be shown and read back
}

bool CheckBox::setValue(int32_t value) {
    const auto state = checkStateOfValue(value);
    if (!state) return false;
    setCheckState(*state);
    return true;
}

void CheckBox::nextCheckState() {
    // A grey box that is clicked becomes ticked, because only Checked turns into Unchecked.
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

} // namespace tl
