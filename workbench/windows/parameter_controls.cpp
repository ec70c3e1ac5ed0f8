/*
 * Connects every control of the parameter panel and of the special frames to a handler, and holds
 * those handlers. The constructor makes all connections once. After that, each handler updates
 * ParameterFields or a neighbouring control, and most handlers end by calling preview_, the
 * callback passed in. readPanel runs before a preview and copies the controls named by its
 * prologue into the fields. enterBanks, enterGlassFrame and enterCurtainFrame copy a special
 * frame's current controls into the fields when that frame is entered. Every handler is wrapped in
 * guardedSlot, except the colour boxes' press and release.
 */
#include "workbench/windows/parameter_controls.h"

#include "ui/colour_picker.h"
#include "ui/lux_slider.h"
#include "ui/numeric_input.h"
#include "workbench/state/parameters.h"
#include "workbench/state/smart_rotation.h"
#include "workbench/windows/check_box.h"
#include "workbench/windows/colour_box.h"
#include "workbench/windows/guarded.h"
#include "workbench/windows/parameter_panel.h"
#include "workbench/windows/special_frames.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>

namespace tl {

namespace {

// A resize box's text stored in its parameter: a text that is no number leaves it.
void storeNumber(const QLineEdit& box, int32_t& param) {
    // Both steps must succeed. A text that parses but that toInt16 rejects also leaves param as it
    // was, so the field keeps its last accepted value.
    if (const auto v = NumberOfText(box.text()))
        if (const auto whole = toInt16(*v)) param = *whole;
}

// A resize box emptied shows 0, selected, so the next digit replaces it.
void zeroWhenEmpty(QLineEdit& box) {
    // Only an empty box is changed; a box that holds text keeps its text and its caret.
    if (!box.text().isEmpty()) return;
    box.setText(QStringLiteral("0"));
    box.selectAll();
}

} // namespace

// The members are references, so the panel, frames, fields and colour picker must outlive this
// object. The three connect steps run only here.
ParameterControls::ParameterControls(ParameterPanel& panel, SpecialFrames& frames,
                                     ParameterFields& fields, ColourPickerService& colourPicker,
                                     std::function<void()> preview, QObject* parent)
    : QObject(parent), panel_(panel), frames_(frames), fields_(fields), colourPicker_(colourPicker),
      preview_(std::move(preview)) {
    connectSliderRows();
    connectOptionAndColours();
    connectFrames();
}

// The signals are chosen as the controls' own events fire: value and text changes and the
// check boxes' state follow code changes too; the channel boxes, the style options, the
// variant list and the buttons answer the user only, their handlers setting the rest.
void ParameterControls::connectSliderRows() {
    // For each of the three rows, the slider previews directly, the value box syncs the slider
    // from its text, and the fine scroll bar sets the slider.
    for (int i = 0; i < 3; ++i) {
        const size_t r = size_t(i);
        connect(panel_.sbFilter[r], &luxSlider::ValueChanged, this, guardedSlot(preview_));
        connect(panel_.lblFilterV[r], &QLineEdit::textChanged, this,
                guardedSlot([this, i] { lblFilterV_Change(i); }));
        DigitsOnlyFilter::install(*panel_.lblFilterV[r]);
        connect(panel_.sbFilterV[r], &QScrollBar::valueChanged, this,
                guardedSlot([this, i] { sbFilterV_Change(i); }));
    }
}

void ParameterControls::connectOptionAndColours() {
    connect(panel_.chkOption, &QCheckBox::stateChanged, this,
            guardedSlot([this] { chkOption_Click(); }));
    connect(panel_.lblOption, &CaptionLabel::Click, this,
            guardedSlot([this] { lblOption_Click(); }));
    // The colour boxes' press and release are connected without guardedSlot and only change the
    // border. The click opens the picker and previews.
    for (int i = 0; i < 2; ++i) {
        ColourBox* box = panel_.Col[size_t(i)];
        connect(box, &ColourBox::MouseDown, this, [this, i] { Col_MouseDown(i); });
        connect(box, &ColourBox::MouseUp, this, [this, i] { Col_MouseUp(i); });
        connect(box, &ColourBox::Click, this, guardedSlot([this, i] { Col_Click(i); }));
    }
}

void ParameterControls::connectFrames() {
    SpecialFrames& f = frames_;
    // optChannel is a 3×3 grid indexed [output column][source channel]. Only clicked is connected,
    // so boxes set by code never reach optChannel_Click.
    for (int column = 0; column < 3; ++column)
        for (int ch = 0; ch < 3; ++ch)
            connect(f.optChannel[size_t(column)][size_t(ch)], &QCheckBox::clicked, this,
                    guardedSlot([this, column, ch] { optChannel_Click(column, ch); }));
    for (int i = 0; i < 3; ++i) {
        connect(f.chkInvt[size_t(i)], &QCheckBox::stateChanged, this, guardedSlot(preview_));
        connect(f.chkKill[size_t(i)], &QCheckBox::stateChanged, this, guardedSlot(preview_));
    }
    for (int i = 0; i < 4; ++i) {
        connect(f.oo[size_t(i)], &QRadioButton::clicked, this,
                guardedSlot([this, i] { oo_Click(i); }));
        connect(f.Curt[size_t(i)], &QRadioButton::clicked, this,
                guardedSlot([this, i] { Curt_Click(i); }));
    }
    // activated fires only on a user choice, not on setCurrentIndex, so the list's own refills do
    // not store a variant here.
    connect(f.cbo, &QComboBox::activated, this, guardedSlot([this] { cbo_Click(); }));

    DigitsOnlyFilter::install(*f.txtW);
    DigitsOnlyFilter::install(*f.txtH);
    connect(f.txtW, &QLineEdit::textChanged, this, guardedSlot([this] { txtW_Change(); }));
    connect(f.txtH, &QLineEdit::textChanged, this, guardedSlot([this] { txtH_Change(); }));
    connect(f.txtW, &FocusLineEdit::GotFocus, this, guardedSlot([this] { txtW_GotFocus(); }));
    connect(f.txtH, &FocusLineEdit::GotFocus, this, guardedSlot([this] { txtH_GotFocus(); }));
    connect(f.chkKeepProportions, &QCheckBox::stateChanged, this,
            guardedSlot([this] { chkKeepProportions_Click(); }));
    connect(f.chkInterpolate, &QCheckBox::stateChanged, this,
            guardedSlot([this] { chkInterpolate_Click(); }));

    for (int i = 0; i < 2; ++i) {
        connect(f.cmd45[size_t(i)], &QPushButton::clicked, this,
                guardedSlot([this, i] { cmd45_Click(i); }));
        connect(f.cmd90[size_t(i)], &QPushButton::clicked, this,
                guardedSlot([this, i] { cmd90_Click(i); }));
    }
    // A turn changes the angle, sbDegrees_Change writes txtDegrees, and txtDegrees' textChanged
    // runs the preview. So a turn previews through the text box rather than through the scroll
    // bar.
    connect(f.sbDegrees, &AngleScrollBar::Change, this,
            guardedSlot([this] { sbDegrees_Change(); }));
    connect(f.txtDegrees, &QLineEdit::textChanged, this, guardedSlot(preview_));
    connect(f.chkAntialiasing, &QCheckBox::stateChanged, this, guardedSlot(preview_));
}

// ---- the preview's prologue ----

void ParameterControls::readPanel(Prologue prologue) {
    // Each prologue copies only its own controls; None leaves the fields as they are.
    switch (prologue) {
    case Prologue::Sliders: {
        // min caps the loop at the three rows. A LastParamIndex of 4 still reads rows 0 to 2, and
        // a negative one reads no row.
        const int32_t last = std::min(fields_.LastParamIndex, 2); // the bound read once
        for (int32_t i = 0; i <= last; ++i) {
            const size_t r = size_t(i);
            const int32_t v = panel_.sbFilter[r]->Value();
            QLineEdit& box = *panel_.lblFilterV[r];
            if (const auto text =
                    valueBoxText(v, panel_.sbFilterTag[r].toStdString(), fields_.ParamFormat[r])) {
                // Written only when it differs, so typing in the box keeps its caret.
                const QString shown = QString::fromStdString(*text);
                if (box.text() != shown) box.setText(shown);
                // repaint draws the box at once, not at a later pass of the event loop.
                box.repaint();
            }
            // The slider's value goes into the fields whether or not valueBoxText gave a text.
            fields_.takeSliderValue(i, v);
        }
        fields_.OptionFlag = panel_.chkOption->Value() != 0;
        fields_.Colours = {int32_t(panel_.Col[0]->BackColor()),
                           int32_t(panel_.Col[1]->BackColor())};
        break;
    }
    case Prologue::Resize:
        storeNumber(*frames_.txtW, fields_.Params[0]);
        storeNumber(*frames_.txtH, fields_.Params[1]);
        fields_.OptionFlag = frames_.chkKeepProportions->Value() != 0;
        // Only a value of exactly 1 stores 1. OptionFlag, by contrast, counts any nonzero value as
        // set.
        fields_.Params[2] = frames_.chkInterpolate->Value() == 1 ? 1 : 0;
        break;
    case Prologue::Rotation:
        fields_.Params[0] = frames_.sbDegrees->Angle();
        fields_.OptionFlag = frames_.chkAntialiasing->Value() != 0;
        break;
    case Prologue::None:
        break;
    }
}

catalogue::SwapFlags ParameterControls::swapFlags() const {
    // The six flags are the three invert boxes and then the three kill boxes, each group in index
    // order 0, 1, 2.
    const auto set = [](const CheckBox* box) { return box->Value() != 0; };
    return {set(frames_.chkInvt[0]), set(frames_.chkInvt[1]), set(frames_.chkInvt[2]),
            set(frames_.chkKill[0]), set(frames_.chkKill[1]), set(frames_.chkKill[2])};
}

// The rotation values are read from the controls themselves, not from fields_.Params.
LiveControls ParameterControls::liveControls(BoxSize previewBox) const {
    LiveControls live;
    live.swap = swapFlags();
    live.previewBox = previewBox;
    live.rotateDegrees = frames_.sbDegrees->Angle();
    live.rotateAntialias = frames_.chkAntialiasing->Value() != 0;
    return live;
}

// ---- slider rows ----

void ParameterControls::lblFilterV_Change(int i) {
    const size_t r = size_t(i);
    // The text moves the slider first, and the fine bar then copies the slider's value. The bar
    // therefore shows the value the slider accepted, not the raw text.
    SyncSliderWithText(*panel_.sbFilter[r], *panel_.lblFilterV[r]);
    panel_.sbFilterV[r]->setValue(panel_.sbFilter[r]->Value());
}

void ParameterControls::sbFilterV_Change(int i) {
    const size_t r = size_t(i);
    panel_.sbFilter[r]->setValue(panel_.sbFilterV[r]->value()); // refused outside its range
}

// ---- option and colour boxes ----

void ParameterControls::chkOption_Click() {
    preview_();
}

void ParameterControls::lblOption_Click() {
    // One minus the value flips 0 to 1 and 1 to 0.
    panel_.chkOption->setValue(1 - panel_.chkOption->Value());
}

void ParameterControls::Col_MouseDown(int i) {
    // The border goes to style 0 while the button is held, and back to style 1 on release.
    panel_.Col[size_t(i)]->setBorderStyle(0);
}

void ParameterControls::Col_MouseUp(int i) {
    panel_.Col[size_t(i)]->setBorderStyle(1);
}

void ParameterControls::Col_Click(int i) {
    ColourBox& box = *panel_.Col[size_t(i)];
    uint32_t chosen = 0;
    // The box's colour changes only when Init returns true; chosen stays unused otherwise.
    if (colourPicker_.Init(box.BackColor(), chosen)) box.setBackColor(chosen);
    preview_(); // after Cancel too
}

// ---- Swap RGB ----

void ParameterControls::optChannel_Click(int column, int channel) {
    const auto& boxes = frames_.optChannel[size_t(column)];
    // The clicked box stays ticked even when the click cleared it; the others are cleared.
    // Set by code, they raise no click, so no handler nests here.
    for (int k = 0; k < 3; ++k) boxes[size_t(k)]->setValue(k == channel ? 1 : 0);
    // Params[column] holds the chosen source channel: 0 red, 1 green, 2 blue.
    fields_.Params[size_t(column)] = channel;
    preview_();
}

void ParameterControls::enterBanks() {
    // The defaults {2, 1, 0} stand for a column with no ticked box. When several boxes are ticked,
    // the highest channel wins. For example, column 0 with nothing ticked enters channel 2.
    std::array<int32_t, 3> ticked{2, 1, 0};
    for (size_t column = 0; column < 3; ++column)
        for (int ch = 0; ch < 3; ++ch)
            if (frames_.optChannel[column][size_t(ch)]->Value() != 0) ticked[column] = ch;
    enterSwapRgb(fields_, ticked);
}

// ---- glass and curtain ----

void ParameterControls::fillVariants(int style) {
    // Filled quietly: Qt would report the first entry while the list is built, before the
    // style is stored.
    const QSignalBlocker quiet(frames_.cbo);
    frames_.cbo->clear();
    for (const std::string_view v : glassVariants(style))
        frames_.cbo->addItem(QString::fromUtf8(v.data(), qsizetype(v.size())));
    // Index 0 is chosen while signals are still blocked, so nothing is reported.
    frames_.cbo->setCurrentIndex(0);
}

void ParameterControls::oo_Click(int i) {
    // An index outside oo is ignored.
    if (i < 0 || i >= int(frames_.oo.size())) return;
    QRadioButton& option = *frames_.oo[size_t(i)];
    // The list is refilled before its option is checked and before the combo box is moved beside
    // it.
    fillVariants(i);
    option.setChecked(true);
    // The variant list is placed just right of the chosen option, level with its top.
    frames_.cbo->move(option.x() + option.width(), option.y());
    frames_.cbo->show();
    enterGlass(fields_, i, 0); // the first variant, the style's name as the pattern
    preview_();
}

void ParameterControls::cbo_Click() {
    // Params[0] is the chosen variant's position in the list.
    fields_.Params[0] = frames_.cbo->currentIndex();
    preview_();
}

void ParameterControls::enterGlassFrame() {
    int style = 0;
    // The last checked option wins; if none is checked, style 0 is used.
    for (size_t i = 0; i < frames_.oo.size(); ++i)
        if (frames_.oo[i]->isChecked()) style = int(i);
    // An empty combo box reports currentIndex -1. Filling it first makes enterGlass receive 0
    // instead.
    if (frames_.cbo->count() == 0) fillVariants(style);
    enterGlass(fields_, style, frames_.cbo->currentIndex());
}

void ParameterControls::Curt_Click(int i) {
    if (i < 0 || i >= int(frames_.Curt.size())) return;
    frames_.Curt[size_t(i)]->setChecked(true);
    enterCurtain(fields_, i);
    preview_();
}

void ParameterControls::enterCurtainFrame() {
    int curtain = 0;
    // As with glass: the last checked curtain wins, otherwise curtain 0.
    for (size_t i = 0; i < frames_.Curt.size(); ++i)
        if (frames_.Curt[i]->isChecked()) curtain = int(i);
    enterCurtain(fields_, curtain);
}

// ---- resize: no preview, the resize preview shows the picture unchanged ----

void ParameterControls::txtW_Change() {
    zeroWhenEmpty(*frames_.txtW);
    storeNumber(*frames_.txtW, fields_.Params[0]);
}

void ParameterControls::txtH_Change() {
    zeroWhenEmpty(*frames_.txtH);
    storeNumber(*frames_.txtH, fields_.Params[1]);
}

void ParameterControls::txtW_GotFocus() {
    // On focus, the caret moves to the end of the text, so typed digits are appended.
    frames_.txtW->setCursorPosition(int(frames_.txtW->text().size()));
}

void ParameterControls::txtH_GotFocus() {
    frames_.txtH->setCursorPosition(int(frames_.txtH->text().size()));
}

void ParameterControls::chkKeepProportions_Click() {
    const uint8_t v = frames_.chkKeepProportions->Value();
    // When proportions are kept, txtHH is shown in place of txtH. Only a value of 1 switches the
    // boxes, while the flag counts any nonzero value.
    frames_.txtHH->setVisible(v == 1);
    frames_.txtH->setVisible(v != 1);
    fields_.OptionFlag = v != 0;
}

void ParameterControls::chkInterpolate_Click() {
    // Only exactly 1 turns interpolation on.
    fields_.Params[2] = frames_.chkInterpolate->Value() == 1 ? 1 : 0;
}

// ---- Rotate Intelligently ----

void ParameterControls::turn(int i, int32_t step) {
    // Any index other than 0 or 1 is ignored. For example, cmd90_Click(1) hands turnedAngle a step
    // of -90.
    if (i != 0 && i != 1) return;
    // The angle's change writes the text box, whose change runs the preview.
    frames_.sbDegrees->setAngle(turnedAngle(frames_.sbDegrees->Angle(), i == 0 ? step : -step));
}

void ParameterControls::cmd45_Click(int i) {
    turn(i, 45);
}

void ParameterControls::cmd90_Click(int i) {
    turn(i, 90);
}

void ParameterControls::sbDegrees_Change() {
    // The text box gets the new angle as text, and its textChanged runs the preview.
    frames_.txtDegrees->setText(QString::number(frames_.sbDegrees->Angle()));
}

} // namespace tl
