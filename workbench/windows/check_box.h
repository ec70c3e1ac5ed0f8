#pragma once
// A check box whose value is the stored check value: 0 clear, 1 ticked, 2 grey. Qt's own states
// number differently (1 is the grey state), so values pass only through this mapping. A click
// of the user ticks a clear or grey box and clears a ticked one; grey is set only by code.
#include <QCheckBox>
#include <cstdint>
#include <optional>

namespace tl {

// Nothing for a value other than 0, 1 or 2.
std::optional<Qt::CheckState> checkStateOfValue(int32_t value);
uint8_t valueOfCheckState(Qt::CheckState state);

class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(const QString& text, QWidget* parent = nullptr);

    uint8_t Value() const { return valueOfCheckState(checkState()); }
    // Refuses (false, nothing changes) a value other than 0, 1 or 2.
    bool setValue(int32_t value);

protected:
    void nextCheckState() override;
};

} // namespace tl
