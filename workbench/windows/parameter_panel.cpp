#include "workbench/windows/parameter_panel.h"

#include "ui/lux_slider.h"
#include "workbench/windows/check_box.h"
#include "workbench/windows/colour_box.h"
#include "workbench/windows/design_font.h"
#include "workbench/windows/twips.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

namespace tl {

namespace {

QLabel* autoSizedLabel(QLabel* l, double leftTwips, double topTwips) {
    l->setFont(designFont(l->font()));
    l->move(pixelsOfTwips(leftTwips), pixelsOfTwips(topTwips));
    l->adjustSize();
    return l;
}

} // namespace

QWidget* panelFrame(QWidget* parent, const QRect& place) {
    auto* f = new QWidget(parent);
    f->setGeometry(place);
    f->hide();
    return f;
}

void CaptionLabel::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (rect().contains(e->position().toPoint())) emit Click();
}

ParameterPanel::ParameterPanel(QWidget* column) {
    frFactors = panelFrame(column, twipsRect(kPanelLeftTwips, kPanelTopTwips, 2985, 1860));

    for (size_t i = 0; i < 3; ++i) {
        // Rows are placed by the panel set-up; 480 twips is the spacing of three rows.
        QWidget* row = panelFrame(frFactors, twipsRect(120, 720, 2535, 480));
        frFilter[i] = row;
        lblFInfo[i] = autoSizedLabel(new QLabel(QStringLiteral("Filter info"), row), 60, 0);

        auto* slider = new luxSlider(row);
        slider->setOrientation(0); // horizontal
        slider->setMax(100);
        slider->setMin(1); // and the value with it
        slider->setGeometry(twipsRect(0, 195, 1920, 240));
        sbFilter[i] = slider;

        auto* box = new QLineEdit(row);
        box->setFont(designFont(box->font(), 10, /*bold=*/true));
        box->setGeometry(twipsRect(1920, 150, 375, 270));
        // Qt's line edit keeps its text 2 pixels inside its frame on each side; the designed
        // 25-pixel box needs them for a three-digit negative value ("-100", 22 pixels wide).
        constexpr int kLineEditInnerMargin = 2;
        box->setTextMargins(-kLineEditInnerMargin, 0, -kLineEditInnerMargin, 0);
        lblFilterV[i] = box;

        auto* fine = new QScrollBar(Qt::Vertical, row);
        fine->setRange(1, 100);
        fine->setPageStep(10);
        fine->setGeometry(twipsRect(2280, 120, 195, 285));
        sbFilterV[i] = fine;
    }

    frOption = panelFrame(frFactors, twipsRect(105, 0, 1155, 210));
    chkOption = new CheckBox(QString(), frOption);
    chkOption->setGeometry(twipsRect(45, 0, 240, 240));
    chkOption->setValue(1);
    // The frame holds its whole check box, which is taller than the frame's design height.
    frOption->resize(frOption->width(), std::max(frOption->height(), chkOption->height()));
    lblOption = new CaptionLabel(QStringLiteral("Option info"), frOption);
    autoSizedLabel(lblOption, 360, 15);

    frColor = panelFrame(frFactors, twipsRect(1440, 120, 1125, 260));
    Col[0] = new ColourBox(frColor);
    Col[0]->setGeometry(twipsRect(0, 0, 495, 255));
    Col[0]->setBackColor(0x0000FF); // red 255
    Col[1] = new ColourBox(frColor);
    Col[1]->setGeometry(twipsRect(600, 0, 495, 255));
    Col[1]->setBackColor(0x0000C0); // red 192
}

} // namespace tl
