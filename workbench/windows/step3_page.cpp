/*
 * Builds the widgets of the save-settings page at fixed pixel places. The format combo box and the
 * read-only format list are both filled from kOutputFormats in the same order, so the combo's
 * index i and the list's line i name the same format. A decoration picture is created last and
 * pushed beneath everything else.
 */
#include "workbench/windows/step3_page.h"

#include "workbench/state/output_formats.h"
#include "workbench/windows/check_box.h"
#include "workbench/windows/design_pictures.h"
#include "workbench/windows/picture_box.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tl {

namespace {
// Each label wraps and sits at the top-left of its fixed rectangle, so long explanations fill the
// rectangle downwards.
QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& place) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(place);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setWordWrap(true);
    return l;
}

// The explicit size is passed, so the format's text need not end in a null character.
QString formatText(const OutputFormat& f) {
    return QString::fromUtf8(f.text.data(), qsizetype(f.text.size()));
}
} // namespace

Step3Page::Step3Page(const ImageList& toolbarPictures, QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base); // the system window background

    lblDestination = makeLabel(this, QStringLiteral("Destination Folder"), {16, 16, 300, 16});
    txtDestination = new QLineEdit(this);
    txtDestination->setGeometry(16, 34, 380, 23);
    cmdBrowse = new QPushButton(this);
    // The browse button shows only the icon and has no caption.
    cmdBrowse->setIcon(toolbarPictures.icon(toolbar_image::kBrowse));
    cmdBrowse->setGeometry(400, 33, 28, 25);

    lblName = makeLabel(this, QStringLiteral("Generic Name"), {16, 72, 300, 16});
    txtName = new QLineEdit(QStringLiteral("Sample"), this);
    txtName->setGeometry(16, 90, 220, 23);
    lblNameInfo = makeLabel(
        this,
        QStringLiteral(
            "Generic Name will be applicable to all processed Images, but each image will be "
            "differentiated with an iterative number system.. i.e, if you type Generic Name as "
            "'Sample', then first image will be named as 'Sample1','Sample2', "
            "'Sample3'..........'SampleN' where N is the Total Images Processed."),
        {16, 122, 580, 64});

    lblFormat =
        makeLabel(this, QStringLiteral("Choose a file format to save all the processed file(s)."),
                  {16, 196, 580, 16});
    // Entries follow kOutputFormats one to one, so a selected index maps straight back to its
    // format.
    cboFormat = new QComboBox(this);
    for (const OutputFormat& f : kOutputFormats) cboFormat->addItem(formatText(f));
    cboFormat->setCurrentIndex(-1); // the first addItem selected the first entry
    cboFormat->setGeometry(16, 214, 260, 24);
    chkOverwrite = new CheckBox(QStringLiteral("Overwrite if file(s) exist"), this);
    chkOverwrite->setValue(1);
    chkOverwrite->setGeometry(292, 216, 260, 20);

    lblFormatsInfo = makeLabel(this,
                               QStringLiteral("You can save the processed Images to any of the "
                                              "following Formats with different quality "
                                              "arrangements."),
                               {16, 252, 580, 32});
    txtFormats = new QPlainTextEdit(this);
    QStringList names;
    // The same names again, one per line, so the list matches the combo's order.
    for (const OutputFormat& f : kOutputFormats) names << formatText(f);
    txtFormats->setPlainText(names.join(QLatin1Char('\n')));
    txtFormats->setReadOnly(true);
    // No wrapping, so each format name keeps to one line and a long name scrolls sideways.
    txtFormats->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont bold = txtFormats->font();
    bold.setBold(true);
    txtFormats->setFont(bold);
    QPalette white = txtFormats->palette();
    white.setColor(QPalette::Base, Qt::white);
    txtFormats->setPalette(white);
    txtFormats->setGeometry(16, 288, 260, 300);

    iB = new PictureBoxControl(this);
    iB->setBackColor(0x80000005u);
    // The decoration comes from stepThreePicture, converted to a bitmap picture.
    iB->setPicture(makeBitmapPicture(bitmapFromQImage(stepThreePicture())));
    // Only the size is set here; the box stays at the top-left until something moves it.
    iB->resize(320, 303);
    // The decoration lies beneath every control: at small sizes it reaches under the labels and
    // the overwrite box, whose clicks and text must stay theirs.
    iB->lower();
}

} // namespace tl
