/*
 * Runs the colour-picker dialog fGradient. Init binds it to its owner, loads the window on first
 * use (restoreDesign then Form_Load), shows the old colour, runs the modal loop and reports the
 * colour only after OK. setColor is the one path every change takes: it snaps to web colours,
 * fills all text boxes and rebuilds the gradient pictures in st_. PaintPickers composes those
 * pictures, frames and markers into canvas_, which paintEvent draws. Mouse drags turn a point into
 * a colour through pickOnSquare or pickOnBar; keyboard input goes through ComponentInput, and
 * every other action discards its pending input first. Design sizes in twips become pixel
 * rectangles in layout_, recomputed by Form_Resize.
 */
#include "ui/colour_picker.h"

#include "platform/core/guarded.h"
#include "platform/core/numeric.h"
#include "platform/qt/colors.h"
#include "platform/qt/edge.h"
#include "platform/qt/gradient_fill.h"
#include "ui/colour_picker_input.h"
#include "ui/gradient_surface.h"
#include "ui/numeric_input.h"
#include "ui/picker_mapping.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <exception>

namespace tl {
namespace {

// Design sizes are divided by this: 7470 twips is 498 pixels.
constexpr float kTwipsPerPixel = 15.0f;
constexpr int32_t kClientWidth = 498, kClientHeight = 288; // 7470 x 4320 twips
constexpr uint32_t kButtonFace = 0x8000000Fu;              // the window's background colour

// Design sizes and places, in twips.
struct Twips {
    int left, top, width, height;
};
constexpr Twips kChkWebSafe{0, 0, 1632, 264};
constexpr Twips kChkAccel{0, 0, 1776, 252};
constexpr Twips kButton{0, 0, 1095, 312};
constexpr Twips kFraColors{0, 0, 1155, 915};
constexpr Twips kPicReference{180, 240, 852, 555};
constexpr Twips kFraNumeric{0, 0, 3060, 3015};
constexpr Twips kPicAdditional{120, 1440, 2835, 1512};
// Three rows 360 twips, or 24 pixels, apart.
constexpr int kRowTop[3] = {360, 720, 1080};

// 1095 twips becomes 73 pixels.
float px(int twips) {
    return float(twips) / kTwipsPerPixel;
}

LayoutRect design(const Twips& t) {
    return {px(t.left), px(t.top), px(t.width), px(t.height)};
}

int32_t whole(double x) {
    // Any value toInt32 rejects becomes 0.
    return toInt32(x).value_or(0);
}

// A widget's integer geometry from a place in pixels of its container: each edge to the
// nearest pixel, so neighbouring controls neither overlap nor gape.
void place(QWidget* w, const LayoutRect& r) {
    const int32_t l = whole(r.left), t = whole(r.top);
    // The right and bottom edges come from left + width and top + height, so a control ending
    // where another starts shares the same whole-pixel edge.
    const int32_t rr = whole(double(r.left) + double(r.width));
    const int32_t b = whole(double(r.top) + double(r.height));
    // A rectangle whose far edge lands before its near one gets zero size, not a negative one.
    w->setGeometry(l, t, std::max(0, rr - l), std::max(0, b - t));
}

void placeTwips(QWidget* w, int left, int top, int width, int height) {
    place(w, design({left, top, width, height}));
}

QColor qcolor(uint32_t color) {
    // A colour translateColor cannot resolve is shown as given, unlike bytesOf, which makes it
    // black.
    return QColor::fromRgb(bgrToQRgb(translateColor(color).value_or(color)));
}

// One decimal in the user's locale; a value that rounds to zero shows no sign.
QString oneDecimal(double v) {
    // The default locale, so the decimal separator follows the user's settings.
    const QLocale locale;
    QString s = locale.toString(v, 'f', 1);
    bool nonZero = false;
    // -0.04 formats as "-0.0"; no digit 1..9 is found, so it is replaced by "0.0" without the
    // sign.
    for (const QChar c : s) nonZero = nonZero || (c >= u'1' && c <= u'9');
    if (!nonZero) s = locale.toString(0.0, 'f', 1);
    return s;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Small controls

PickerArea::PickerArea(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::CrossCursor);
}

void PickerArea::mousePressEvent(QMouseEvent* e) {
    // Each signal carries the point in the area's own coordinates; buildControls connects them to
    // the square's and bar's handlers.
    emit mouseDown(e->position());
}
void PickerArea::mouseMoveEvent(QMouseEvent* e) {
    emit mouseMove(e->position());
}
void PickerArea::mouseReleaseEvent(QMouseEvent* e) {
    emit mouseUp(e->position());
}
void PickerArea::mouseDoubleClickEvent(QMouseEvent* e) {
    // Not a second press: the double click applies its point itself.
    emit doubleClicked(e->position());
}

SwatchLabel::SwatchLabel(QWidget* parent) : QLabel(parent) {
    setAutoFillBackground(true);
}

void SwatchLabel::setBackColor(uint32_t color) {
    // The untranslated colour is kept; only the palette gets the resolved one.
    backColor_ = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, qcolor(color));
    setPalette(pal);
}

void SwatchLabel::mouseReleaseEvent(QMouseEvent* e) {
    // A click counts only when released inside the label, so pressing and moving off does nothing.
    if (rect().contains(e->position().toPoint())) emit clicked();
}

// dc_ draws into image_; resetCanvas replaces image_ and rebuilds dc_ with it.
PictureBox::PictureBox(QWidget* parent) : QWidget(parent), dc_(&image_) {}

void PictureBox::resetCanvas() {
    // At least 1 x 1, so an unsized widget still has an image to draw.
    image_ = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    image_.fill(bgrToQRgb(translateColorOrBlack(kButtonFace)));
    dc_ = DeviceContext(&image_);
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image_);
}

// ---------------------------------------------------------------------------------------------
// The window

fGradient::fGradient(QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      canvas_(kClientWidth, kClientHeight, QImage::Format_RGB32), canvasDC_(&canvas_) {
    setWindowTitle(QStringLiteral("Color Picker"));
    // The window stays at the design client size, which Form_Resize reads back through width() and
    // height().
    setFixedSize(kClientWidth, kClientHeight);
    canvas_.fill(bgrToQRgb(translateColorOrBlack(kButtonFace)));
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    buildControls();
    // These three hooks are replaceable; Init and the OK and Cancel handlers skip any that is
    // empty.
    runModal = [this] { exec(); };
    showError = [this](const QString& text, const QString& title) {
        QMessageBox::critical(this, title, text, QMessageBox::Ok);
    };
    pendingEvents = [] { QCoreApplication::processEvents(); };
}

fGradient::~fGradient() = default;

void fGradient::buildControls() {
    imgRect = new PickerArea(this);
    imgBar = new PickerArea(this);

    chkWebSafe = new QCheckBox(QStringLiteral("Web colors only"), this);
    chkAccel = new QCheckBox(QStringLiteral("Accelerate display"), this);
    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    // OK answers Enter, unless a button has the focus: then Enter presses that one.
    cmdOk->setDefault(true);
    cmdCancel->setAutoDefault(true);

    fraColors = new QGroupBox(QStringLiteral("Reference"), this);
    // The reference box sits inside the group box; the two swatches inside it are placed in
    // Form_Load, once its size is known.
    picReference = new PictureBox(fraColors);
    placeTwips(picReference, kPicReference.left, kPicReference.top, kPicReference.width,
               kPicReference.height);
    labOld = new SwatchLabel(picReference);
    labNew = new SwatchLabel(picReference);

    fraNumeric = new QGroupBox(QStringLiteral("Components"), this);
    const auto option = [this](const char* text, int x, int row) {
        auto* b = new QRadioButton(QString::fromLatin1(text), fraNumeric);
        placeTwips(b, x, kRowTop[row], 492, 252);
        return b;
    };
    const auto box = [this](int x, int row) {
        auto* t = new QLineEdit(fraNumeric);
        // Up to three characters, and the filter keeps them digits.
        t->setMaxLength(3);
        placeTwips(t, x, kRowTop[row], 375, 285);
        DigitsOnlyFilter::install(*t);
        return t;
    };
    const auto spinner = [this](int x, int row, int maximum) {
        auto* s = new QScrollBar(Qt::Vertical, fraNumeric);
        s->setRange(0, maximum);
        s->setSingleStep(1);
        s->setPageStep(10);
        // No focus, so arrow keys stay with the text box beside it.
        s->setFocusPolicy(Qt::NoFocus);
        placeTwips(s, x, kRowTop[row], 195, 285);
        return s;
    };
    const auto unit = [this](const char* text, int row, int width) {
        auto* l = new QLabel(QString::fromUtf8(text), fraNumeric);
        placeTwips(l, 1440, kRowTop[row], width, 255);
        return l;
    };
    optHue = option("&H", 120, 0);
    optSat = option("&S", 120, 1);
    optBri = option("&B", 120, 2);
    optRed = option("&R", 1680, 0);
    optGreen = option("&G", 1680, 1);
    optBlue = option("&B", 1680, 2);
    txtHue = box(600, 0);
    txtSat = box(600, 1);
    txtBri = box(600, 2);
    txtRed = box(2160, 0);
    txtGreen = box(2160, 1);
    txtBlue = box(2160, 2);
    updHue = spinner(960, 0, kComponentMaximum[CompHue]);
    updSat = spinner(960, 1, kComponentMaximum[CompSat]);
    updBri = spinner(960, 2, kComponentMaximum[CompBri]);
    updRed = spinner(2520, 0, kComponentMaximum[CompRed]);
    updGreen = spinner(2520, 1, kComponentMaximum[CompGreen]);
    updBlue = spinner(2520, 2, kComponentMaximum[CompBlue]);
    // The degree sign uses its own Arial 9.75-point font.
    lblH = unit("\u00B0", 0, 135);
    QFont degree(QStringLiteral("Arial"));
    degree.setPointSizeF(9.75);
    lblH->setFont(degree);
    Label1 = unit("%", 1, 255);
    Label2 = unit("%", 2, 255);

    picAdditional = new QWidget(fraNumeric);
    placeTwips(picAdditional, kPicAdditional.left, kPicAdditional.top, kPicAdditional.width,
               kPicAdditional.height);
    const auto readOnly = [this](const char* caption, int labelX, int labelWidth, int x, int y,
                                 int width, int maxLength, Qt::Alignment align) {
        auto* l = new QLabel(QString::fromLatin1(caption), picAdditional);
        placeTwips(l, labelX, y, labelWidth, 252);
        auto* t = new QLineEdit(picAdditional);
        t->setReadOnly(true);
        t->setAlignment(align);
        // A maxLength of 0 leaves the field without a limit, as for the hex field.
        if (maxLength > 0) t->setMaxLength(maxLength);
        placeTwips(t, x, y, width, 252);
        return t;
    };
    txtLabLuminance = readOnly("L:", 300, 372, 540, 60, 615, 6, Qt::AlignRight);
    txtLabA = readOnly("a:", 300, 372, 540, 420, 615, 6, Qt::AlignRight);
    txtLabB = readOnly("b:", 300, 372, 540, 780, 615, 6, Qt::AlignRight);
    txtNewColor = readOnly("#", 300, 252, 540, 1200, 855, 0, Qt::AlignHCenter);
    txtNewColor->setFrame(false);
    txtCyan = readOnly("C:", 1680, 372, 1920, 60, 615, 3, Qt::AlignRight);
    txtMagenta = readOnly("M:", 1680, 372, 1920, 420, 615, 3, Qt::AlignRight);
    txtYellow = readOnly("Y:", 1680, 372, 1920, 780, 615, 3, Qt::AlignRight);
    txtBlack = readOnly("K:", 1680, 372, 1920, 1140, 615, 3, Qt::AlignRight);
    // Both panels take focus, so Tab stops on them too.
    picReference->setFocusPolicy(Qt::StrongFocus);
    picAdditional->setFocusPolicy(Qt::StrongFocus);

    QWidget* const tabOrder[] = {
        chkWebSafe, chkAccel,        optHue,  optSat,    optBri,       optRed,        optGreen,
        optBlue,    txtLabLuminance, txtLabA, txtLabB,   txtNewColor,  txtCyan,       txtMagenta,
        txtYellow,  txtBlack,        cmdOk,   cmdCancel, picReference, picAdditional, txtHue,
        txtSat,     txtBri,          txtRed,  txtGreen,  txtBlue};
    // Each widget is chained after the one before it, which gives the listed order.
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // Six rows in the order hue, saturation, brightness, red, green, blue.
    keyboard_ = new ComponentInput(
        *this, {ComponentRow{txtHue, updHue, false}, ComponentRow{txtSat, updSat, false},
                ComponentRow{txtBri, updBri, false}, ComponentRow{txtRed, updRed, true},
                ComponentRow{txtGreen, updGreen, true}, ComponentRow{txtBlue, updBlue, true}});

    // User actions only: the design restore sets these controls without running them.
    connect(cmdOk, &QPushButton::clicked, this, [this] { guarded([this] { cmdOk_Click(); }); });
    connect(cmdCancel, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdCancel_Click(); }); });
    for (QRadioButton* b : {optHue, optSat, optBri, optRed, optGreen, optBlue})
        connect(b, &QRadioButton::clicked, this, [this] { guarded([this] { opt_Click(); }); });
    connect(chkAccel, &QCheckBox::clicked, this, [this] { guarded([this] { chkAccel_Click(); }); });
    connect(chkWebSafe, &QCheckBox::clicked, this,
            [this] { guarded([this] { chkWebSafe_Click(); }); });
    connect(labOld, &SwatchLabel::clicked, this, [this] { guarded([this] { labOld_Click(); }); });
    connect(imgBar, &PickerArea::mouseDown, this,
            [this](QPointF p) { guarded([&] { imgBar_MouseDown(p); }); });
    connect(imgBar, &PickerArea::mouseMove, this,
            [this](QPointF p) { guarded([&] { imgBar_MouseMove(p); }); });
    connect(imgBar, &PickerArea::mouseUp, this,
            [this](QPointF p) { guarded([&] { imgBar_MouseUp(p); }); });
    connect(imgRect, &PickerArea::mouseDown, this,
            [this](QPointF p) { guarded([&] { imgRect_MouseDown(p); }); });
    connect(imgRect, &PickerArea::mouseMove, this,
            [this](QPointF p) { guarded([&] { imgRect_MouseMove(p); }); });
    connect(imgRect, &PickerArea::mouseUp, this,
            [this](QPointF p) { guarded([&] { imgRect_MouseUp(p); }); });
    connect(imgRect, &PickerArea::doubleClicked, this,
            [this](QPointF p) { guarded([&] { imgRect_DblClick(p); }); });

    // Runs after every connection, so the design values it sets start from the same state as a
    // reload.
    restoreDesign();
}

// The controls as designed, before the window is loaded.
void fGradient::restoreDesign() {
    // The text boxes and scroll bars emit on programmatic changes, so they are blocked; the
    // buttons and check boxes are connected only to clicked, which setChecked does not emit.
    const QSignalBlocker blockers[] = {
        QSignalBlocker(txtHue), QSignalBlocker(txtSat),   QSignalBlocker(txtBri),
        QSignalBlocker(txtRed), QSignalBlocker(txtGreen), QSignalBlocker(txtBlue),
        QSignalBlocker(updHue), QSignalBlocker(updSat),   QSignalBlocker(updBri),
        QSignalBlocker(updRed), QSignalBlocker(updGreen), QSignalBlocker(updBlue)};
    optHue->setChecked(true);
    chkWebSafe->setChecked(false);
    chkWebSafe->setEnabled(true);
    chkAccel->setChecked(true);
    // The speed-up box stays hidden and disabled until Form_Load turns it on.
    chkAccel->setEnabled(false);
    chkAccel->setVisible(false);
    txtHue->setText(QStringLiteral("0"));
    txtSat->setText(QStringLiteral("100"));
    txtBri->setText(QStringLiteral("100"));
    for (QLineEdit* t : {txtRed, txtGreen, txtBlue}) t->setText(QStringLiteral("240"));
    for (QScrollBar* s : {updHue, updSat, updBri, updRed, updGreen, updBlue}) s->setValue(0);
    for (QLineEdit* t :
         {txtLabLuminance, txtLabA, txtLabB, txtNewColor, txtCyan, txtMagenta, txtYellow, txtBlack})
        t->clear();
    // The layout is rebuilt from the design rectangles; Form_Resize later moves and sizes them.
    layout_ = PickerLayout{};
    // The check boxes as designed, or wide enough for their captions in this font.
    const auto fitting = [](LayoutRect r, const QWidget& box) {
        r.width = std::max(r.width, float(box.sizeHint().width()));
        return r;
    };
    layout_.chkWebSafe = fitting(design(kChkWebSafe), *chkWebSafe);
    layout_.chkAccel = fitting(design(kChkAccel), *chkAccel);
    layout_.cmdOk = design(kButton);
    layout_.cmdCancel = design(kButton);
    layout_.fraColors = design(kFraColors);
    layout_.fraNumeric = design(kFraNumeric);
    applyLayout();
    // The box and the field agree again: the field follows the box as designed.
    st_.webSafe = chkWebSafe->isChecked();
    keyboard_->restoreDesign();
}

void fGradient::ensureLoaded() {
    // loaded_ is false at first and again after closeEvent, so each reopening restores the design
    // before Form_Load.
    if (loaded_) return;
    restoreDesign();
    loaded_ = true;
    Form_Load();
}

bool fGradient::Init(uint32_t clrColor, uint32_t& clrNew) {
    // A child of the window that opens it while it is up: the window manager keeps it over that
    // window, and minimises and brings it back with it. Between uses it belongs to no window,
    // as it outlives them.
    if (QWidget* owner = dialogParent(); owner != parentWidget()) setParent(owner, windowFlags());
    // The guard runs on every exit, including after a caught exception.
    const auto release = qScopeGuard([this] {
        if (parentWidget()) setParent(nullptr, windowFlags());
    });
    // Any exception from loading, the modal loop or endInit is shown with the window title and
    // ends in false.
    try {
        beginInit(clrColor);
        if (runModal) runModal();
        return endInit(clrNew);
    } catch (const std::exception& e) {
        if (showError)
            showError(QStringLiteral("Error: ") + QString::fromLocal8Bit(e.what()), windowTitle());
    } catch (...) {
        if (showError) showError(QStringLiteral("Error: unknown failure"), windowTitle());
    }
    return false;
}

void fGradient::beginInit(uint32_t clrColor) {
    // No colour becomes black; a system colour is resolved, one that cannot be is kept as given.
    clrColor = clrColor == kNoColor ? 0u : translateColor(clrColor).value_or(clrColor);
    // A hue of -1 tells setColor to derive HSB from the RGB value.
    currentHSB_.hue = -1;
    // Loading comes first, as it rebuilds the design the lines below then fill in.
    ensureLoaded();
    labOld->setBackColor(clrColor);
    oldColor_ = clrColor;
    // A colour set by the caller: input typed before the window last closed is dropped.
    keyboard_->discardPending();
    setColor(clrColor);
    RefreshAll();
    // Cleared after the colour is set, so only OK during this run makes endInit report a colour.
    okPressed_ = false;
}

bool fGradient::endInit(uint32_t& clrNew) const {
    if (!okPressed_) return false;
    clrNew = Color();
    return true;
}

PickerMode fGradient::mode() const {
    if (optHue->isChecked()) return PickerHue;
    if (optSat->isChecked()) return PickerSaturation;
    if (optBri->isChecked()) return PickerBrightness;
    if (optRed->isChecked()) return PickerRed;
    if (optGreen->isChecked()) return PickerGreen;
    if (optBlue->isChecked()) return PickerBlue;
    // With no option checked, hue mode is used.
    return PickerHue;
}

void fGradient::setColor(uint32_t clrValue) {
    if (st_.webSafe) {
        // Each byte is replaced through the 256-entry web table; byte 3 is kept.
        const auto snap = [this](uint32_t v) { return uint32_t(st_.webSafeTable[v & 0xFF]); };
        clrValue = (clrValue & 0xFF000000u) | snap(clrValue) | snap(clrValue >> 8) << 8 |
                   snap(clrValue >> 16) << 16;
    }
    // Nothing changes when both the colour and the HSB match the last call; RefreshAll defeats
    // this by setting the colour to kNoColor first.
    if (HSBEqual(previousHSB_, currentHSB_) && clrValue == currentColor_) return;
    currentColor_ = clrValue;
    previousHSB_ = currentHSB_;
    labNew->setBackColor(clrValue);

    // updating_ is true only while the boxes are being filled.
    updating_ = true;
    const int32_t r = int32_t(clrValue & 0xFF), g = int32_t((clrValue >> 8) & 0xFF),
                  b = int32_t((clrValue >> 16) & 0xFF);
    SetTextBoxText(*txtRed, QString::number(r));
    SetTextBoxText(*txtGreen, QString::number(g));
    SetTextBoxText(*txtBlue, QString::number(b));
    // HSB is derived only when the hue is negative; otherwise a picked HSB is kept, so a hue
    // chosen at grey survives.
    if (currentHSB_.hue < 0) currentHSB_ = RGBToHSB(clrValue);
    SetTextBoxText(*txtHue, QString::number(whole(currentHSB_.hue)));
    SetTextBoxText(*txtSat, QString::number(whole(currentHSB_.saturation)));
    SetTextBoxText(*txtBri, QString::number(whole(currentHSB_.brightness)));
    const uint32_t cmyk = RGBToCMYK(clrValue);
    SetTextBoxText(*txtCyan, QString::number(cmyk & 0xFF));
    SetTextBoxText(*txtMagenta, QString::number((cmyk >> 8) & 0xFF));
    SetTextBoxText(*txtYellow, QString::number((cmyk >> 16) & 0xFF));
    SetTextBoxText(*txtBlack, QString::number((cmyk >> 24) & 0xFF));
    const LabColor lab = XYZToLab(RGBToXYZ(clrValue));
    SetTextBoxText(*txtLabLuminance, oneDecimal(lab.L));
    SetTextBoxText(*txtLabA, oneDecimal(lab.a));
    SetTextBoxText(*txtLabB, oneDecimal(lab.b));
    SetTextBoxText(*txtNewColor,
                   QString::fromStdString(HexPad(r, 2) + HexPad(g, 2) + HexPad(b, 2)));
    updating_ = false;

    // The pictures are rebuilt on every change that passes the check above.
    preparePictures(clrValue);
}

void fGradient::preparePictures(uint32_t color) {
    // Red, green, blue and byte 3, for the RGB modes.
    const ColorBytes bytes{uint8_t(color & 0xFF), uint8_t((color >> 8) & 0xFF),
                           uint8_t((color >> 16) & 0xFF), uint8_t((color >> 24) & 0xFF)};
    switch (mode()) {
    case PickerHue:
        // Hue mode builds its pictures from full saturation and brightness, so only the hue
        // decides them.
        PreparePickersHue(st_, MakeHSB(currentHSB_.hue, 100, 100), st_.webSafe);
        break;
    case PickerSaturation:
        PreparePickersSaturation(st_, currentHSB_, st_.webSafe);
        break;
    case PickerBrightness:
        PreparePickersBrightness(st_, currentHSB_, st_.webSafe);
        break;
    case PickerRed:
        PreparePickersRed(st_, bytes, st_.webSafe);
        break;
    case PickerGreen:
        PreparePickersGreen(st_, bytes, st_.webSafe);
        break;
    case PickerBlue:
        PreparePickersBlue(st_, bytes, st_.webSafe);
        break;
    }
}

void fGradient::RefreshAll() {
    // kNoColor makes setColor's early return impossible and hue -1 recomputes HSB from the colour,
    // so an HSB kept by a drag is dropped here.
    const uint32_t c = currentColor_;
    currentColor_ = kNoColor;
    currentHSB_.hue = -1;
    setColor(c);
    InvalidateForm();
}

void fGradient::InvalidateForm() {
    // The canvas is marked stale; the next paintEvent composes it before drawing.
    autoRedraw_ = false;
    update();
}

void fGradient::Form_Paint() {
    // autoRedraw_ is set first, so PaintPickers ends by asking for a repaint, and ensurePainted
    // will not compose again.
    autoRedraw_ = true;
    PaintPickers();
}

void fGradient::ensurePainted() {
    if (!autoRedraw_) Form_Paint();
}

void fGradient::repaintNow() {
    // Composes at once and repaints synchronously, so each drag step shows before the next mouse
    // event.
    autoRedraw_ = false;
    Form_Paint();
    if (isVisible()) repaint();
}

void fGradient::paintEvent(QPaintEvent*) {
    // Composes a stale canvas before drawing it; errors go through guarded.
    guarded([this] { ensurePainted(); });
    QPainter p(this);
    p.drawImage(0, 0, canvas_);
}

void fGradient::SetTextBoxText(QLineEdit& box, const QString& text) {
    box.setText(text);
    // The box being typed into keeps its caret; any other shows its text selected.
    if (&box != focusWidget()) box.setSelection(0, int(text.size()));
}

void fGradient::PaintPickers() {
    cGradient g;
    // The cGradient draws into canvas_ through canvasDC_.
    g.Init(canvas_.width(), canvas_.height(), nullptr, &canvasDC_);
    g.Cls(kButtonFace);

    const LayoutRect& sq = layout_.imgRect;
    const LayoutRect& bar = layout_.imgBar;
    // The frame lies 2 pixels outside the square: a square at (12,12) 216 pixels wide gives x0 10
    // and x1 234.
    const int32_t x0 = whole(double(sq.left) - 2), y0 = whole(double(sq.top) - 2);
    const int32_t x1 = x0 + st_.pickerWidth + 4, y1 = y0 + st_.pickerHeight + 4;
    g.DrawEdge(x0, y0, x1, y1, BDR_SUNKENOUTER, BF_RECT);
    g.FrameRect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, 0);
    g.PaintPicture(st_.squarePicture, x0 + 2, y0 + 2);

    // The bar's frame starts 3 pixels right of the bar's left edge and is 20 pixels wide.
    const int32_t bx0 = whole(double(bar.left) + 5 - 2), by0 = whole(double(bar.top) - 2);
    const int32_t bx1 = bx0 + 20, by1 = by0 + st_.barHeight + 4;
    g.DrawEdge(bx0, by0, bx1, by1, BDR_SUNKENOUTER, BF_RECT);
    g.FrameRect(bx0 + 1, by0 + 1, bx1 - 1, by1 - 1, 0);
    g.PaintPicture(st_.barPicture, bx0 + 2, by0 + 2);

    // The 29-pixel marker strip starts 5 pixels left of the bar's frame, so a triangle sits either
    // side of the 20-pixel frame.
    const int32_t mx = whole(double(bar.left) + 5 - 7);
    const PickerGeometry geo{sq.left,         sq.top,           bar.top,
                             st_.pickerWidth, st_.pickerHeight, st_.barHeight};
    const MarkerPlace m = markerPlace(mode(), geo, currentHSB_, currentColor_);
    const uint32_t marker = markerColor(currentColor_);
    // The outer and inner rings use the complement of the marker colour: a black marker gets white
    // rings.
    const uint32_t inverse = 0xFFFFFFu - marker;
    g.DrawEllipse(m.cx - 3, m.cy - 3, m.cx + 3, m.cy + 3, inverse);
    g.DrawEllipse(m.cx - 4, m.cy - 4, m.cx + 4, m.cy + 4, marker);
    g.DrawEllipse(m.cx - 5, m.cy - 5, m.cx + 5, m.cy + 5, inverse);
    g.PaintPicture(barMarker_, mx, m.by);
    g.Destroy();
    if (autoRedraw_) update();
}

void fGradient::Form_Load() {
    // Swatches inside their sunken frame.
    const int32_t sw = picReference->width(), sh = picReference->height();
    // labOld takes the top half and labNew the rest, 2 pixels in: a height of 37 gives 16 pixels
    // at y 2 and 17 at y 18.
    place(labOld, {2, 2, float(sw - 4), float(sh / 2 - 2)});
    place(labNew, {2, float(sh / 2), float(sw - 4), float(sh - sh / 2 - 2)});
    picReference->resetCanvas();
    {
        cGradient g;
        g.Init(sw, sh, nullptr, &picReference->dc());
        g.DrawEdge(0, 0, -1, -1, BDR_SUNKENOUTER, BF_RECT);
        g.FrameRect(1, 1, g.Width() - 1, g.Height() - 1, 0);
        g.Destroy();
    }
    picReference->update();

    // The table must exist before setColor snaps to web colours.
    st_.webSafeTable = makeWebSafeTable();

    // The bar marker: a black triangle at each end pointing inwards, on a transparent strip.
    {
        cGradient g;
        g.Init(29, 7);
        // Magenta fills the strip and ExtractIcon treats it as transparent.
        g.Cls(0xFF00FF);
        for (int32_t i = 0; i <= 3; ++i) {
            // Lines shrinking from rows 0..7 at i 0 to rows 3..4 at i 3 form each triangle.
            g.DrawLine(i, i, i, 7 - i);
            g.DrawLine(28 - i, i, 28 - i, 7 - i);
        }
        barMarker_ = g.ExtractIcon(0xFF00FF);
    }

    // The full frame height is kept, as Form_Resize may shrink layout_.fraNumeric.height.
    numericFrameHeight_ = layout_.fraNumeric.height;
    Form_Resize();
    // The layout is computed again on the first show.
    resizeOnShow_ = true;

    // Gradient strips are always available here; the probe call only confirms the entry.
    GradientFill(nullptr, nullptr, 0, nullptr, 0, GRADIENT_FILL_RECT_H);
    st_.accelerate = true;
    chkAccel->setEnabled(true);
    chkAccel->setVisible(true);
}

void fGradient::Form_Resize() {
    const float clientW = float(width()), clientH = float(height());
    // Only the pickers and the height of the components frame change size; the rest move.
    PickerLayout& lay = layout_;
    // The square gets the width left beside the 204-pixel components frame and 76 pixels of
    // margin, cut to a multiple of 6 so each hue sector is equal: 498 - 204 - 76 = 218, sector 36,
    // width 216.
    st_.pickerWidth = whole(double(clientW - lay.fraNumeric.width - 16 - 60));
    st_.sectorWidth = st_.pickerWidth / 6;
    st_.pickerWidth = st_.sectorWidth * 6;
    // The height left below 20 pixels of margin and the web-colours box: 288 - 20 - 17.6.
    st_.pickerHeight = whole(double(clientH - 20 - lay.chkWebSafe.height));
    st_.barHeight = st_.pickerHeight;

    lay.imgRect = {12, 12, float(st_.pickerWidth), float(st_.pickerHeight)};
    // The bar starts 10 pixels past the square's right edge, which is at 12 + width.
    lay.imgBar = {float(st_.pickerWidth + 22), 12, 26, float(st_.barHeight)};
    lay.chkWebSafe.left = lay.imgRect.left;
    lay.chkWebSafe.top = lay.imgRect.top + lay.imgRect.height + 5;
    lay.chkAccel.left = lay.chkWebSafe.left + lay.chkWebSafe.width;
    lay.chkAccel.top = lay.chkWebSafe.top;
    // The right-hand column starts 20 pixels past the bar: 216 + 22 + 26 + 20 = 284.
    const float xr = float(whole(double(lay.imgBar.width + lay.imgBar.left + 20)));
    lay.fraColors.left = xr;
    lay.fraColors.top = 5;
    lay.fraNumeric.left = xr;
    lay.fraNumeric.top = lay.fraColors.top + lay.fraColors.height + 5;
    // The buttons' right edges line up with the components frame's: 284 + 204 - 73 = 415.
    const float xb =
        float(whole(double(lay.fraNumeric.left + lay.fraNumeric.width - lay.cmdCancel.width)));
    lay.cmdOk.left = xb;
    lay.cmdOk.top = 10;
    lay.cmdCancel.left = xb;
    lay.cmdCancel.top = lay.cmdOk.top + lay.cmdOk.height + 5;
    // The frame top is 5 + 61 + 5 = 71, and 71 + 201 = 272 fits in 288, so the extra models show
    // in the design size.
    if (lay.fraNumeric.top + numericFrameHeight_ > clientH) {
        // No room for the extra models: the frame ends just above them.
        lay.fraNumeric.height = float(whole(kPicAdditional.top) / whole(double(kTwipsPerPixel)));
        lay.additionalShown = false;
    } else {
        lay.fraNumeric.height = numericFrameHeight_;
        lay.additionalShown = true;
    }
    applyLayout();
    // Picker sizes changed, so the pictures are rebuilt.
    RefreshAll();
}

void fGradient::applyLayout() {
    place(imgRect, layout_.imgRect);
    place(imgBar, layout_.imgBar);
    place(chkWebSafe, layout_.chkWebSafe);
    place(chkAccel, layout_.chkAccel);
    place(cmdOk, layout_.cmdOk);
    place(cmdCancel, layout_.cmdCancel);
    place(fraColors, layout_.fraColors);
    place(fraNumeric, layout_.fraNumeric);
    picAdditional->setVisible(layout_.additionalShown);
}

void fGradient::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    guarded([this] {
        // First shown over its owner (the dialog places itself there), or in the middle of the
        // screen without one; later where the person left it.
        if (!centred_) {
            centred_ = true;
            if (!parentWidget())
                if (const QScreen* s = screen()) move(s->geometry().center() - rect().center());
        }
        // Set by Form_Load, so each fresh load is laid out once the window is up.
        if (resizeOnShow_) {
            resizeOnShow_ = false;
            Form_Resize();
        }
    });
}

void fGradient::closeEvent(QCloseEvent* e) {
    // The close box unloads the window: the fields stay, the controls are designed anew at the
    // next Init. Hiding ends the modal loop.
    e->accept();
    // The next Init restores the design and runs Form_Load again; the keyboard timer is stopped so
    // no typed input fires while closed.
    loaded_ = false;
    keyboard_->tmrKeyboard().stop();
}

void fGradient::accept() {
    // Enter and Escape go through the same handlers as the buttons, not QDialog's own.
    guarded([this] { cmdOk_Click(); });
}

void fGradient::reject() {
    guarded([this] { cmdCancel_Click(); });
}

// ---------------------------------------------------------------------------------------------
// Input handlers

void fGradient::cmdOk_Click() {
    // Set before hide, which ends the modal loop, so endInit sees it.
    okPressed_ = true;
    hide();
    if (pendingEvents) pendingEvents();
}

void fGradient::cmdCancel_Click() {
    hide();
    if (pendingEvents) pendingEvents();
}

void fGradient::imgRect_DblClick(QPointF pos) {
    // The point takes effect, and no drag is left running once the window hides.
    draggingSquare_ = true;
    imgRect_MouseMove(pos);
    draggingSquare_ = false;
    cmdOk_Click();
}

void fGradient::imgBar_MouseDown(QPointF pos) {
    draggingBar_ = true;
    imgBar_MouseMove(pos);
}

void fGradient::imgBar_MouseMove(QPointF pos) {
    // Moves count only between a press and a release on the bar.
    if (!draggingBar_) return;
    // A mouse pick replaces any typed input still waiting.
    keyboard_->discardPending();
    const PickedColor picked =
        pickOnBar(mode(), pos.y(), st_.barHeight, currentColor_, currentHSB_);
    // The picked HSB is kept, so setColor does not derive it again from the RGB.
    currentHSB_ = picked.hsb;
    setColor(picked.color);
    repaintNow();
}

void fGradient::imgBar_MouseUp(QPointF pos) {
    // The release point is applied before the drag ends.
    imgBar_MouseMove(pos);
    draggingBar_ = false;
}

void fGradient::imgRect_MouseDown(QPointF pos) {
    draggingSquare_ = true;
    imgRect_MouseMove(pos);
}

void fGradient::imgRect_MouseMove(QPointF pos) {
    // Moves count only between a press and a release on the square, or inside a double click.
    if (!draggingSquare_) return;
    keyboard_->discardPending();
    const PickedColor picked = pickOnSquare(mode(), pos.x(), pos.y(), st_.pickerWidth,
                                            st_.pickerHeight, currentColor_, currentHSB_);
    currentHSB_ = picked.hsb;
    setColor(picked.color);
    repaintNow();
}

void fGradient::imgRect_MouseUp(QPointF pos) {
    imgRect_MouseMove(pos);
    draggingSquare_ = false;
}

void fGradient::opt_Click() {
    keyboard_->discardPending();
    RefreshAll();
}

void fGradient::labOld_Click() {
    keyboard_->discardPending();
    // The old colour is set, then RefreshAll recomputes HSB from it.
    setColor(oldColor_);
    RefreshAll();
}

void fGradient::chkAccel_Click() {
    keyboard_->discardPending();
    // Every cached square is dropped so each is built again under the new setting.
    for (PickerCache& cache : st_.pickerCaches) cache.square.reset();
    st_.accelerate = chkAccel->isChecked();
    RefreshAll();
}

void fGradient::chkWebSafe_Click() {
    keyboard_->discardPending();
    st_.webSafe = chkWebSafe->isChecked();
    // The speed-up box is disabled while web colours are on.
    chkAccel->setEnabled(!st_.webSafe);
    RefreshAll();
}

} // namespace tl
