/*
 * Builds the five special frames of the parameter panel as child widgets placed in twips. The
 * local helpers give each control the design font and its designed rectangle; optionColumn checks
 * the first of four radio buttons. FocusLineEdit adds a GotFocus signal after the normal focus
 * handling, and AngleScrollBar keeps the angle negated so that the top of the bar is +180,
 * emitting Change on every value change. Every frame is built in the same rectangle as the panel.
 */
#include "workbench/windows/special_frames.h"

#include "workbench/windows/check_box.h"
#include "workbench/windows/design_font.h"
#include "workbench/windows/parameter_panel.h"
#include "workbench/windows/twips.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

namespace tl {

namespace {

QRect framePlace() {
    // Every frame gets this same rectangle, so any one of them can stand in the panel's place.
    return twipsRect(kPanelLeftTwips, kPanelTopTwips, 2970, 1875);
}

QLabel* label(QWidget* parent, const QString& text, double leftTwips, double topTwips,
              const QColor& colour = {}) {
    auto* l = new QLabel(text, parent);
    l->setFont(designFont(l->font()));
    // A default QColor is invalid, so a label given no colour keeps its palette's text colour.
    if (colour.isValid()) {
        QPalette pal = l->palette();
        pal.setColor(l->foregroundRole(), colour); // ButtonText on the button-face page
        l->setPalette(pal);
    }
    l->move(pixelsOfTwips(leftTwips), pixelsOfTwips(topTwips));
    // Sized after its font and text are set, so the label fits its text in the design font.
    l->adjustSize();
    return l;
}

template <class Button>
Button* button(QWidget* parent, const QString& caption, const QRect& place) {
    auto* b = new Button(caption, parent);
    b->setFont(designFont(b->font()));
    b->setGeometry(place);
    return b;
}

CheckBox* checkBox(QWidget* parent, const QString& caption, const QRect& place, int value) {
    auto* c = button<CheckBox>(parent, caption, place);
    c->setValue(value);
    return c;
}

FocusLineEdit* numberBox(QWidget* parent, const QRect& place) {
    auto* t = new FocusLineEdit(QStringLiteral("100"), parent);
    t->setFont(designFont(t->font()));
    // At most four characters, so a value of up to 9999.
    t->setMaxLength(4);
    t->setGeometry(place);
    return t;
}

// Four style options one under the other, 1320 twips wide, the first chosen.
std::array<QRadioButton*, 4> optionColumn(QWidget* frame,
                                          const std::array<const char*, 4>& captions,
                                          double leftTwips, double firstTopTwips,
                                          double stepTwips) {
    std::array<QRadioButton*, 4> options{};
    for (size_t i = 0; i < options.size(); ++i)
        options[i] = button<QRadioButton>(
            frame, QString::fromLatin1(captions[i]),
            twipsRect(leftTwips, firstTopTwips + stepTwips * double(i), 1320, 255));
    // Radio buttons with the same parent are exclusive in Qt, so exactly one style is chosen at
    // the start.
    options[0]->setChecked(true);
    return options;
}

} // namespace

void FocusLineEdit::focusInEvent(QFocusEvent* e) {
    // The base handler runs first, so GotFocus is emitted after the line edit has its focus state.
    QLineEdit::focusInEvent(e); // which may select the whole text first
    emit GotFocus();
}

AngleScrollBar::AngleScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
    setRange(-180, 180);
    setSingleStep(5);
    setPageStep(5);
    setValue(0);
    // Connected to valueChanged, so Change fires for setValue from code as well as for the user's
    // clicks.
    connect(this, &QScrollBar::valueChanged, this, &AngleScrollBar::Change);
}

void AngleScrollBar::setAngle(int32_t degrees) {
    // Clamped before negation: setAngle(200) stores -180, which Angle() reads as 180;
    // setAngle(-45) stores 45.
    setValue(-std::clamp(degrees, -180, 180));
}

SpecialFrames::SpecialFrames(QWidget* column) {
    // Swap RGB: a column of source boxes per output channel, then the invert and kill boxes of
    // the outputs, level with the rows.
    frBanks = panelFrame(column, framePlace());
    label(frBanks, QStringLiteral("Red"), 120, 120, QColor(255, 0, 0));
    label(frBanks, QStringLiteral("Green"), 720, 120, QColor(0, 128, 128));
    label(frBanks, QStringLiteral("Blue"), 1320, 120, QColor(0, 0, 128));
    label(frBanks, QStringLiteral("Invert"), 1920, 120);
    label(frBanks, QStringLiteral("Kill"), 2400, 120);
    const double columnLeft[3] = {120, 720, 1320};
    const QString channelCaption[3] = {QStringLiteral("B"), QStringLiteral("G"),
                                       QStringLiteral("R")};
    // Indexed by channel, 0 blue, 1 green, 2 red, so red is at the top of each column and blue at
    // the bottom.
    const double channelTop[3] = {840, 480, 120}; // B, G, R
    for (size_t column = 0; column < 3; ++column) {
        frChannel[column] = new QWidget(frBanks);
        frChannel[column]->setGeometry(twipsRect(columnLeft[column], 360, 600, 1140));
        for (size_t ch = 0; ch < 3; ++ch)
            optChannel[column][ch] =
                checkBox(frChannel[column], channelCaption[ch],
                         twipsRect(0, channelTop[ch], 600, 255), ch == 2 - column ? 1 : 0);
    }
    const double rowTop[3] = {480, 840, 1200};
    for (size_t i = 0; i < 3; ++i) {
        // These boxes carry no caption; the Invert and Kill labels head them. Their rows match the
        // channel boxes: the column widgets start at 360, so red sits at 360 + 120 = 480, green at
        // 840 and blue at 1200, and row 0 is red.
        chkInvt[i] = checkBox(frBanks, QString(), twipsRect(2040, rowTop[i], 255, 255), 0);
        chkKill[i] = checkBox(frBanks, QString(), twipsRect(2400, rowTop[i], 255, 255), 0);
    }

    // Glass: the variant list sits beside the chosen style.
    FrmGlass = panelFrame(column, framePlace());
    // The four options are 400 twips apart, from 200 to 1400.
    oo = optionColumn(FrmGlass, {"Slanting", "Vertical", "Horizontal", "Squary"}, 120, 200, 400);
    cbo = new QComboBox(FrmGlass);
    cbo->setFont(designFont(cbo->font()));
    cbo->setGeometry(twipsRect(1440, 240, 1215, 315));

    FrmCurtain = panelFrame(column, framePlace());
    Curt = optionColumn(FrmCurtain, {"Horizontal", "Vertical", "Classy", "Whity"}, 360, 240, 360);

    // Resize: with keep proportions the height box gives way to a note.
    FrResize = panelFrame(column, framePlace());
    label(FrResize, QStringLiteral("Width"), 120, 270);
    txtW = numberBox(FrResize, twipsRect(720, 240, 810, 285));
    label(FrResize, QStringLiteral("Height"), 120, 630);
    txtH = numberBox(FrResize, twipsRect(720, 600, 810, 285));
    // Keep proportions starts checked, so the note below takes the height box's place instead.
    txtH->hide();
    txtHH = new QLabel(QStringLiteral("will be adjusted at runtime"), FrResize);
    txtHH->setFont(designFont(txtHH->font()));
    txtHH->setFrameStyle(QFrame::Box | QFrame::Plain);
    txtHH->setGeometry(twipsRect(720, 600, 1935, 285));
    // Wide enough for its whole note in this font.
    txtHH->resize(std::max(txtHH->width(), txtHH->sizeHint().width()), txtHH->height());
    chkKeepProportions =
        checkBox(FrResize, QStringLiteral("&Keep proportions"), twipsRect(720, 1080, 1935, 255), 1);
    chkInterpolate =
        checkBox(FrResize, QStringLiteral("&Anti-Alias"), twipsRect(720, 1440, 1935, 255), 1);

    FrRotate = panelFrame(column, framePlace());
    label(FrRotate, QStringLiteral("Degrees"), 240, 225);
    txtDegrees = new QLineEdit(QStringLiteral("0"), FrRotate);
    txtDegrees->setFont(designFont(txtDegrees->font()));
    txtDegrees->setFrame(false);
    txtDegrees->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Read-only with no frame, so the user cannot type an angle here.
    txtDegrees->setReadOnly(true);
    txtDegrees->setGeometry(twipsRect(240, 465, 630, 270));
    sbDegrees = new AngleScrollBar(FrRotate);
    sbDegrees->setGeometry(twipsRect(885, 465, 240, 270));
    // Index 1 is the minus button, on the left; index 0 is plus, on the right.
    cmd45[1] =
        button<QPushButton>(FrRotate, QStringLiteral("- 45º"), twipsRect(1320, 360, 555, 315));
    cmd45[0] =
        button<QPushButton>(FrRotate, QStringLiteral("+ 45º"), twipsRect(1920, 360, 555, 315));
    cmd90[1] =
        button<QPushButton>(FrRotate, QStringLiteral("- 90º"), twipsRect(1320, 720, 555, 315));
    cmd90[0] =
        button<QPushButton>(FrRotate, QStringLiteral("+ 90º"), twipsRect(1920, 720, 555, 315));
    chkAntialiasing =
        checkBox(FrRotate, QStringLiteral("&Antialiasing"), twipsRect(240, 1200, 1935, 255), 0);
}

} // namespace tl
