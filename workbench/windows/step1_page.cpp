/*
 * Builds the step 1 page's widgets. Four splitters nest: bs11 holds the folder tree beside bs12,
 * bs12 holds bs13 above bs14, bs13 holds the folder and basket panels, and bs14 holds the preview
 * beside its description frame. Each list view sits under its toolbar inside a plain panel widget.
 * Control sizes are given in twips through the twips helpers, while toolbar and caption sizes are
 * in pixels. Only construction happens here; Step1Controller and the preview pane connect to the
 * public members afterwards.
 */
#include "workbench/windows/step1_page.h"

#include "platform/qt/property_store.h"
#include "ui/splitter.h"
#include "workbench/windows/design_pictures.h"
#include "workbench/windows/folder_tree.h"
#include "workbench/windows/list_view.h"
#include "workbench/windows/picture_box.h"
#include "workbench/windows/toolbar.h"
#include "workbench/windows/twips.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace tl {

namespace {

// A splitter as the window's design stores it: running, with its bar's orientation; the panes
// are handed over by the window's load.
Splitter* makeSplitter(QWidget* parent, int orientation) {
    auto* s = new Splitter(parent);
    PropertyStore design;
    // The orientation is written as a design property and read back in run mode, so the splitter
    // takes it as it would from a stored design.
    design.writeInt(QStringLiteral("Orientation"), orientation, 0);
    s->readProperties(design, /*runMode=*/true);
    return s;
}

ListView* makeListView(QWidget* parent, const QString& name, const QStringList& columns,
                       const std::vector<int>& widthsTwips) {
    // The object name is also the drag payload that Step1Controller checks on a drop.
    auto* lv = new ListView(parent);
    lv->setObjectName(name);
    lv->setColumnCount(int(columns.size()));
    lv->setHeaderLabels(columns);
    // Widths are given in twips and converted to pixels; a column with no width keeps its default.
    for (size_t i = 0; i < widthsTwips.size(); ++i)
        lv->setColumnWidth(int(i), pixelsOfTwips(widthsTwips[i]));
    return lv;
}

// place is in pixels, and the text sits at the top left so that multi-line text grows downward.
QLabel* makeLabel(QWidget* parent, const QRect& place, bool bold = false) {
    auto* l = new QLabel(parent);
    l->setGeometry(place);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

} // namespace

Step1Page::Step1Page(const ImageList& toolbarPictures, QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    using namespace toolbar_image;

    bs11 = makeSplitter(this, 0);
    FT = new FolderTree(bs11);
    bs12 = makeSplitter(bs11, 1);
    bs13 = makeSplitter(bs12, 0);

    plvFolder = new QWidget(bs13);
    TBFolder = new Toolbar(plvFolder);
    // The order matters, because Step1Controller treats buttons 1, 2 and 3 as check all, uncheck
    // all and add ticked.
    TBFolder->addButton(toolbarPictures, kTickAll, QStringLiteral("Check All"));
    TBFolder->addButton(toolbarPictures, kClearTicks, QStringLiteral("Uncheck All"));
    TBFolder->addButton(toolbarPictures, kAddTicked, QStringLiteral("Add Checked File(s) to Tray"));
    // Each toolbar sits at the top of its panel with a fixed 300-pixel width.
    TBFolder->setGeometry(0, 0, 300, Toolbar::kHeight);
    TBFolderCaption =
        TBFolder->addCaption(QStringLiteral("Images in Folder"), QRect(80, 4, 120, 19));
    lvFolder =
        makeListView(plvFolder, QStringLiteral("lvFolder"),
                     {QStringLiteral("File Name"), QStringLiteral("Size"), QStringLiteral("Type")},
                     {3000, 1440, 1440});
    // lvFolder starts the drags that lvSelected, set as a drop target below, accepts.
    lvFolder->setDragSource(true);

    plvSelected = new QWidget(bs13);
    TBSelected = new Toolbar(plvSelected);
    TBSelected->addButton(toolbarPictures, kRemove, QStringLiteral("Remove Selected File"));
    TBSelected->addButton(toolbarPictures, kClearAll, QStringLiteral("Remove All"));
    // The open and save list buttons are added without a text argument; Step1Controller treats
    // them as buttons 3 and 4.
    TBSelected->addButton(toolbarPictures, kOpenList);
    TBSelected->addButton(toolbarPictures, kSaveList);
    TBSelected->setGeometry(0, 0, 300, Toolbar::kHeight);
    TBSelectedCaption =
        TBSelected->addCaption(QStringLiteral("Image Basket"), QRect(103, 4, 120, 19));
    lvSelected =
        makeListView(plvSelected, QStringLiteral("lvSelected"),
                     {QStringLiteral("File Name"), QStringLiteral("Parent Folder")}, {3000, 1440});
    lvSelected->setDropTarget(true);

    bs14 = makeSplitter(bs12, 0);
    Preview = new QWidget(bs14);
    PPreview = new PictureBoxControl(Preview);
    PPreview->setBackColor(0x80000005u); // window background
    PPreview->setAutoRedraw(true);
    PPreview->setGeometry(twipsRect(120, 120, 615, 615));
    PPreview->hide();

    // "&&" shows one ampersand.
    Frame_Preview = new QGroupBox(QStringLiteral("Image Preview && Description"), bs14);
    // The labels are stacked 240 twips apart starting at 360; the location label is 735 twips tall
    // and wraps, to fit long paths.
    LFileName = makeLabel(Frame_Preview, twipsRect(120, 360, 3000, 255), /*bold=*/true);
    LType = makeLabel(Frame_Preview, twipsRect(120, 600, 3000, 255));
    LResolution = makeLabel(Frame_Preview, twipsRect(120, 840, 3000, 255));
    LLocation = makeLabel(Frame_Preview, twipsRect(120, 1080, 3240, 735));
    LLocation->setWordWrap(true);
}

} // namespace tl
