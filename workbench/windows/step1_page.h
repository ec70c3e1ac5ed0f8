#pragma once
// The page "Step 1 : Select Images" (Frame_step1): the folder tree, the folder list and the
// image basket under their toolbars, and the file preview with its description, divided by
// four nested splitters. The controls are public: the image basket and the file preview are
// wired to them.
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

namespace tl {

class FolderTreeView;
class ImageList;
class PictureBoxControl;
class Splitter;
class Toolbar;

class Step1Page : public QWidget {
    Q_OBJECT
public:
    Step1Page(const ImageList& toolbarPictures, QWidget* parent = nullptr);

    Splitter* bs11; // FT | bs12
    FolderTreeView* FT;
    Splitter* bs12; // bs13 above bs14
    Splitter* bs13; // plvFolder | plvSelected
    QWidget* plvFolder;
    Toolbar* TBFolder;
    QLineEdit* TBFolderCaption;
    QTreeWidget* lvFolder;
    QWidget* plvSelected;
    Toolbar* TBSelected;
    QLineEdit* TBSelectedCaption;
    QTreeWidget* lvSelected;
    Splitter* bs14; // Preview | Frame_Preview
    QWidget* Preview;
    PictureBoxControl* PPreview;
    PictureBoxControl* tPreview;
    QGroupBox* Frame_Preview;
    QLabel* LFileName;
    QLabel* LType;
    QLabel* LResolution;
    QLabel* LLocation;
};

} // namespace tl
