#pragma once
// The handlers of every control of the parameter panel: the slider rows with their value boxes
// and fine scroll bars, the option, the colour boxes, and the controls of the five special
// frames. Each updates the parameter fields or a neighbouring control, and all but the resize
// boxes and their two check boxes end in one preview of the current function. The preview's
// prologue reads the controls into the fields here too.
#include "workbench/state/dispatch_context.h"
#include "workbench/state/live_preview.h"

#include <QObject>
#include <cstdint>
#include <functional>

namespace tl {

class ColourPickerService;
struct ParameterFields;
struct ParameterPanel;
struct SpecialFrames;

class ParameterControls : public QObject {
    Q_OBJECT
public:
    // `preview` is sbFilter_ValueChanged: the preview of the current function.
    ParameterControls(ParameterPanel& panel, SpecialFrames& frames, ParameterFields& fields,
                      ColourPickerService& colourPicker, std::function<void()> preview,
                      QObject* parent = nullptr);

    // Slider rows.
    void lblFilterV_Change(int i);
    void sbFilterV_Change(int i);
    // Option.
    void chkOption_Click();
    void lblOption_Click();
    // Colour boxes.
    void Col_MouseDown(int i);
    void Col_MouseUp(int i);
    void Col_Click(int i);
    // Swap RGB: a click on source channel `channel` of output column `column` (0 red, 1 green,
    // 2 blue) makes it the column's only ticked box.
    void optChannel_Click(int column, int channel);
    // Glass and curtain.
    void oo_Click(int i);
    void cbo_Click();
    void Curt_Click(int i);
    // Resize.
    void txtW_Change();
    void txtH_Change();
    void txtW_GotFocus();
    void txtH_GotFocus();
    void chkKeepProportions_Click();
    void chkInterpolate_Click();
    // Rotate Intelligently: index 0 turns by +step, 1 by -step.
    void cmd45_Click(int i);
    void cmd90_Click(int i);
    void sbDegrees_Change();

    // The preview's prologue: the controls that `prologue` names into the fields. Slider rows
    // also show their value in their value box.
    void readPanel(Prologue prologue);
    // The controls the engine call reads: Swap RGB's flags, the rotation panel and the size of
    // the live preview box.
    LiveControls liveControls(BoxSize previewBox) const;
    // Swap RGB's invert and kill boxes as they stand; a stored Swap RGB step reads them too.
    catalogue::SwapFlags swapFlags() const;

    // Entering a special frame takes its parameters from the controls as they stand, so the
    // preview shows what the frame shows.
    void enterBanks();
    void enterGlassFrame();
    void enterCurtainFrame();

private:
    void connectSliderRows();
    void connectOptionAndColours();
    void connectFrames();
    void turn(int i, int32_t step);
    // The glass variant list of a style, its first entry chosen; no preview.
    void fillVariants(int style);

    ParameterPanel& panel_;
    SpecialFrames& frames_;
    ParameterFields& fields_;
    ColourPickerService& colourPicker_;
    std::function<void()> preview_;
};

} // namespace tl
