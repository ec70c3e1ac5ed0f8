/*
 * Builds the widgets of the select-functions page and sets their places; it connects no signals. A
 * splitter holds the function tree on one side and, on the other, a panel with the basket toolbar
 * and list. A fixed-width column beside the splitter holds the two previews, the current
 * function's header and the three basket buttons. Places given in twips go through twipsRect, and
 * the rest are in pixels. Splitter and column are positioned later, since only their widths are
 * set here.
 */
#include "workbench/windows/step2_page.h"

#include "platform/qt/property_store.h"
#include "ui/splitter.h"
#include "workbench/windows/design_font.h"
#include "workbench/windows/design_pictures.h"
#include "workbench/windows/picture_box.h"
#include "workbench/windows/toolbar.h"
#include "workbench/windows/twips.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace tl {

namespace {
// The place is in pixels, so callers that design in twips convert it first. The font is scaled by
// designFont before the geometry is set.
QPushButton* makeButton(QWidget* parent, const QString& caption, const QRect& place) {
    auto* b = new QPushButton(caption, parent);
    b->setFont(designFont(b->font()));
    b->setGeometry(place);
    return b;
}

// Only the top-left corner is given. The bold font is applied before adjustSize so that the size
// fits the text as it will be drawn, and a caller may read the resulting geometry at once.
QLabel* makeLabel(QWidget* parent, const QString& text, QPoint at, bool bold = false) {
    auto* l = new QLabel(text, parent);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    l->move(at);
    l->adjustSize();
    return l;
}
} // namespace

Step2Page::Step2Page(const ImageList& toolbarPictures, const ImageList& treePictures,
                     QWidget* parent)
    : QWidget(parent) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    using namespace toolbar_image;

    bs21 = new Splitter(this);
    bs21->readProperties(PropertyStore(), /*runMode=*/true);

    Lfunctions = new QTreeWidget(bs21);
    Lfunctions->setHeaderHidden(true);
    // The tree's icons take the size of picture 1 of the tree list.
    Lfunctions->setIconSize(treePictures.image(1).size());

    pLSelectedFunctions = new QWidget(bs21);
    TBTray = new Toolbar(pLSelectedFunctions);
    // The order here fixes the positions ButtonClick reports: add 1, remove 2, clear all 3, open
    // 4, save 5, the separator 6, up 7, down 8. Inserting or moving a button renumbers the ones
    // after it.
    TBTray->addButton(toolbarPictures, kAddFunction);
    TBTray->addButton(toolbarPictures, kRemove);
    TBTray->addButton(toolbarPictures, kClearAll);
    TBTray->addButton(toolbarPictures, kOpenList);
    TBTray->addButton(toolbarPictures, kSaveList);
    TBTray->addSeparator();
    TBTray->addButton(toolbarPictures, kMoveUp);
    TBTray->addButton(toolbarPictures, kMoveDown);
    // 4335 x 390 twips become 289 x 26 pixels, the same height as Toolbar::kHeight.
    TBTray->setGeometry(twipsRect(0, 0, 4335, 390));
    // The caption lands at 176, 5 in pixels, 105 x 19 (80 / 15 = 5.33 rounds to 5).
    Text2 = TBTray->addCaption(QStringLiteral("Function Basket"), twipsRect(2640, 80, 1575, 285));

    LSelectedFunctions = new QListWidget(pLSelectedFunctions);
    QFont basketFont = LSelectedFunctions->font();
    basketFont.setBold(true);
    basketFont.setPointSize(9);
    LSelectedFunctions->setFont(basketFont);
    // A white base makes the list's background white whatever the style's palette is.
    LSelectedFunctions->setPalette([&] {
        QPalette pal = LSelectedFunctions->palette();
        pal.setColor(QPalette::Base, Qt::white);
        return pal;
    }());

    Frame_controls = new QWidget(this);
    // Only the width is fixed; the height is left as it is.
    Frame_controls->resize(kControlsWidth, Frame_controls->height());
    // The two previews one above the other, "Refresh" between them; the current function's
    // header opens the parameter panel below them.
    const int boxLeft = (kControlsWidth - kPreviewWidth) / 2;
    // boxLeft is (297 - 200) / 2 = 48, so both previews are centred in the column.
    lblOriginal = makeLabel(Frame_controls, QStringLiteral("Original"), {boxLeft, 4});
    iOri = new PictureBoxControl(Frame_controls);
    // iOri spans y 20 to 193; the second label at 203 and iDst at 220 leave room for the button
    // between them.
    iOri->setGeometry(boxLeft, 20, kPreviewWidth, kPreviewHeight);
    // In pixels this is 192, 200, 57 x 18, ending at 218, just above iDst's top at 220.
    cmdRefresh =
        makeButton(Frame_controls, QStringLiteral("Refresh"), twipsRect(2880, 3000, 855, 270));
    lblLivePreview = makeLabel(Frame_controls, QStringLiteral("Live Preview"), {boxLeft, 203});
    iDst = new PictureBoxControl(Frame_controls);
    iDst->setGeometry(boxLeft, 220, kPreviewWidth, kPreviewHeight);
    lblCurrentFunction = makeLabel(Frame_controls, QStringLiteral("Current Function :"), {8, 398});
    // The header starts 7 pixels after the first label's right edge, which is only valid because
    // makeLabel has already sized that label.
    CLab = makeLabel(Frame_controls, QStringLiteral("Functions Preview"),
                     {lblCurrentFunction->geometry().right() + 7, 398}, /*bold=*/true);
    CLab->resize(kControlsWidth - CLab->x() - 4, CLab->height()); // room for any header
    // The three buttons share the top 552 and height 25; their left edges 8, 104 and 208 put the
    // last one's right edge at 281, inside the 297-pixel column.
    CmdAdd = makeButton(Frame_controls, QStringLiteral("<< Add Function"),
                        twipsRect(120, 8280, 1335, 375));
    cmdRemove = makeButton(Frame_controls, QStringLiteral("Remove Function"),
                           twipsRect(1560, 8280, 1455, 375));
    cmdStart =
        makeButton(Frame_controls, QStringLiteral("Start Over"), twipsRect(3120, 8280, 1095, 375));
}

} // namespace tl
