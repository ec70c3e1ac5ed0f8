#pragma once
// fGradient, the "Color Picker" dialog: one colour shown on a square and a bar in one of six
// modes, as numbers in HSB, RGB, CMYK, L*a*b* and hexadecimal, and as the old and the new
// swatch. The window is laid out from its design in twips (kept as floats, so the picker sizes
// come out as designed) and draws its pickers, frames and markers into a canvas of its own that
// it keeps between repaints.
//
// The window is hidden, not destroyed, after OK and Cancel, and keeps its mode, options and
// picture caches. The close box "unloads" it: the fields survive, the controls come back as
// designed at the next Init.
#include "platform/qt/device_context.h"
#include "platform/qt/dialog_owner.h"
#include "platform/qt/picture_qt.h"
#include "ui/colour_models.h"
#include "ui/picker_pictures.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPointF>
#include <QWidget>
#include <cstdint>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace tl {

class ComponentInput;

// What the workbench needs of the colour picker, so its tests can answer in its place. The
// picker belongs to its owner, the window that opens it.
class ColourPickerService : public DialogOwner {
public:
    virtual ~ColourPickerService() = default;
    // The old colour (0x00BBGGRR, a system colour, or 0xFFFFFFFF for none) in; true and the
    // chosen colour in clrNew when the user pressed OK, false with clrNew untouched otherwise.
    virtual bool Init(uint32_t clrColor, uint32_t& clrNew) = 0;
};

// An area that draws nothing and reports the mouse in its own pixel coordinates. While a button
// is held it keeps reporting, also outside itself.
class PickerArea : public QWidget {
    Q_OBJECT
public:
    explicit PickerArea(QWidget* parent = nullptr);

signals:
    void mouseDown(QPointF pos);
    void mouseMove(QPointF pos);
    void mouseUp(QPointF pos);
    void doubleClicked(QPointF pos);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

// A label whose background colour serves as a colour swatch; reports a click.
class SwatchLabel : public QLabel {
    Q_OBJECT
public:
    explicit SwatchLabel(QWidget* parent = nullptr);
    uint32_t BackColor() const { return backColor_; }
    void setBackColor(uint32_t color);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    uint32_t backColor_ = 0;
};

// A picture box that keeps what is drawn on it in an image of its own size.
class PictureBox : public QWidget {
public:
    explicit PictureBox(QWidget* parent = nullptr);
    // Sizes the kept image to the box; its old drawing is lost.
    void resetCanvas();
    QImage& canvas() { return image_; }
    const QImage& canvas() const { return image_; }
    DeviceContext& dc() { return dc_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage image_;
    DeviceContext dc_;
};

// A control's place in pixels of its container, as the design's twips give it.
struct LayoutRect {
    float left = 0, top = 0, width = 0, height = 0;
};

// The places Form_Resize computes.
struct PickerLayout {
    LayoutRect imgRect, imgBar, chkWebSafe, chkAccel, cmdOk, cmdCancel, fraColors, fraNumeric;
    bool additionalShown = true;
};

class fGradient : public QDialog, public ColourPickerService {
    Q_OBJECT
public:
    explicit fGradient(QWidget* parent = nullptr);
    ~fGradient() override;

    // Shows the dialog modally on the old colour (see ColourPickerService), as a child of its
    // owner while it is up. A failure inside shows "Error: " and its reason, titled with the
    // caption, and returns false.
    bool Init(uint32_t clrColor, uint32_t& clrNew) override;
    // Init's steps before the modal loop and after it, for callers that run the loop
    // themselves (tests drive the window without one).
    void beginInit(uint32_t clrColor);
    bool endInit(uint32_t& clrNew) const;

    // The modal loop; exec() unless replaced.
    std::function<void()> runModal;
    // Shows a critical message box; replaced in tests.
    std::function<void(const QString& text, const QString& title)> showError;
    // Lets pending window events run; replaced in tests.
    std::function<void()> pendingEvents;

    uint32_t Color() const { return currentColor_; }
    // Updates every field, the new swatch and the current mode's pictures; does not repaint.
    void setColor(uint32_t clrValue);
    // Sets the colour again from its RGB value, recomputing everything, and repaints.
    void RefreshAll();
    // Has the window repaint its canvas, once, at the next paint (or ensurePainted).
    void InvalidateForm();
    void SetTextBoxText(QLineEdit& box, const QString& text);
    // Draws the pickers, frames and markers into the canvas.
    void PaintPickers();
    void Form_Load();
    void Form_Resize();
    void Form_Paint();
    // Runs a repaint the canvas is waiting for; the paint handler does the same.
    void ensurePainted();
    // Repaints the canvas now, as a drag does on every move.
    void repaintNow();

    // The mode is whichever option button is set.
    PickerMode mode() const;

    // Input handlers.
    void cmdOk_Click();
    void cmdCancel_Click();
    void imgRect_DblClick(QPointF pos);
    void imgBar_MouseDown(QPointF pos);
    void imgBar_MouseMove(QPointF pos);
    void imgBar_MouseUp(QPointF pos);
    void imgRect_MouseDown(QPointF pos);
    void imgRect_MouseMove(QPointF pos);
    void imgRect_MouseUp(QPointF pos);
    void opt_Click();
    void labOld_Click();
    void chkAccel_Click();
    void chkWebSafe_Click();

    // State.
    const HSBColor& CurrentHSB() const { return currentHSB_; }
    void setCurrentHSB(const HSBColor& hsb) { currentHSB_ = hsb; }
    const HSBColor& PreviousHSB() const { return previousHSB_; }
    uint32_t OldColor() const { return oldColor_; }
    bool OkPressed() const { return okPressed_; }
    bool Updating() const { return updating_; }
    bool WebSafe() const { return st_.webSafe; }
    bool Accelerate() const { return st_.accelerate; }
    bool DraggingBar() const { return draggingBar_; }
    bool DraggingSquare() const { return draggingSquare_; }
    int32_t PickerWidth() const { return st_.pickerWidth; }
    int32_t SectorWidth() const { return st_.sectorWidth; }
    int32_t PickerHeight() const { return st_.pickerHeight; }
    int32_t BarHeight() const { return st_.barHeight; }
    float NumericFrameHeight() const { return numericFrameHeight_; }
    const PickerState& pictures() const { return st_; }
    const PicturePtr& BarMarker() const { return barMarker_; }
    const PickerLayout& layout() const { return layout_; }
    bool isLoaded() const { return loaded_; }
    const QImage& canvas() const { return canvas_; }
    ComponentInput& keyboard() { return *keyboard_; }

    // The controls, owned by the window; named as designed.
    PickerArea* imgRect;
    PickerArea* imgBar;
    QCheckBox* chkWebSafe;
    QCheckBox* chkAccel;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;
    QGroupBox* fraColors;
    PictureBox* picReference;
    SwatchLabel* labOld;
    SwatchLabel* labNew;
    QGroupBox* fraNumeric;
    QRadioButton *optHue, *optSat, *optBri, *optRed, *optGreen, *optBlue;
    QLineEdit *txtHue, *txtSat, *txtBri, *txtRed, *txtGreen, *txtBlue;
    QScrollBar *updHue, *updSat, *updBri, *updRed, *updGreen, *updBlue;
    QLabel *lblH, *Label1, *Label2;
    QWidget* picAdditional;
    QLineEdit *txtLabLuminance, *txtLabA, *txtLabB, *txtNewColor;
    QLineEdit *txtCyan, *txtMagenta, *txtYellow, *txtBlack;

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

public slots:
    // Enter and Esc come here: they press OK and Cancel.
    void accept() override;
    void reject() override;

private:
    void buildControls();
    void restoreDesign();
    void ensureLoaded();
    void applyLayout();
    void preparePictures(uint32_t color);

    PickerState st_;
    uint32_t currentColor_ = 0;
    uint32_t oldColor_ = 0;
    HSBColor currentHSB_;
    HSBColor previousHSB_;
    bool okPressed_ = false;
    bool updating_ = false;
    bool draggingBar_ = false;
    bool draggingSquare_ = false;
    float numericFrameHeight_ = 0;
    PicturePtr barMarker_;
    PickerLayout layout_;

    bool loaded_ = false;
    bool resizeOnShow_ = false;
    bool centred_ = false;
    // Persistent drawing: the canvas is shown as it is unless a repaint was asked for.
    bool autoRedraw_ = true;
    QImage canvas_;
    DeviceContext canvasDC_;
    ComponentInput* keyboard_;
};

} // namespace tl
