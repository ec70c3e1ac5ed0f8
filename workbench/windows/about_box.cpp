/*
 * Builds a fixed-size about box from twip measures: the about picture, a version label laid over
 * it and an OK button, with OK and a double click on the picture both accepting the dialog through
 * guarded slots. The box centres itself on the primary screen and paints its own one-pixel border.
 */
#include "workbench/windows/about_box.h"

#include "workbench/windows/design_pictures.h"
#include "workbench/windows/guarded.h"
#include "workbench/windows/picture_box.h"
#include "workbench/windows/twips.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace tl {

fAbout::fAbout(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    // The size is fixed, so the layout below can use absolute places.
    setFixedSize(pixelsOfTwips(7245), pixelsOfTwips(4890));
    setAutoFillBackground(true);

    Image1 = new PictureBoxControl(this);
    Image1->setPicture(makeBitmapPicture(bitmapFromQImage(aboutPicture())));
    Image1->setGeometry(twipsRect(15, 0, 7230, 3630));

    // Over the top right of the picture: the version, in the picture's light text colour.
    Label9 = new QLabel(this);
    Label9->setGeometry(twipsRect(4200, 120, 3855, 615));
    Label9->setAttribute(Qt::WA_TranslucentBackground);
    Label9->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label9->setStyleSheet(QStringLiteral("color: #ffffff; background: transparent;"));
    const QString version = QCoreApplication::applicationVersion();
    // With no application version set, the label stays empty rather than reading "Version " alone.
    if (!version.isEmpty()) Label9->setText(QStringLiteral("Version ") + version);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setDefault(true);
    // Placed from the fixed size set above: 96 pixels in from the right, 36 up from the bottom.
    cmdOK->setGeometry(width() - 96, height() - 36, 84, 26);

    connect(cmdOK, &QPushButton::clicked, this, guardedSlot([this] { cmdOK_Click(); }));
    connect(Image1, &PictureBoxControl::DblClick, this, guardedSlot([this] { Image1_DblClick(); }));

    // With no primary screen, the dialog keeps the place Qt gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void fAbout::cmdOK_Click() {
    accept();
}

void fAbout::Image1_DblClick() {
    accept();
}

void fAbout::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    QPainter p(this);
    p.setPen(palette().color(QPalette::Shadow));
    p.drawRect(rect().adjusted(0, 0, -1, -1)); // QRect's right and bottom are inclusive
}

} // namespace tl
