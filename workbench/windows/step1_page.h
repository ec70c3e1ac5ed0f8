#pragma once
// The page "Step 1 : Select Images" (Frame_step1): the folder tree, the folder list and the
// image basket under their toolbars, and the file preview with its description, divided by
// four nested splitters. The controls are public: the image basket and the file preview are
// wired to them.
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;

namespace tl {

class FolderTree;
class ImageList;
class ListView;
class PictureBoxControl;
class Splitter;
class Toolbar;

class Step1Page : public QWidget {
    Q_OBJECT
public:
    Step1Page(const ImageList& toolbarPictures, QWidget* parent = nullptr);

    Splitter* bs11; // FT | bs12
    FolderTree* FT;
    Splitter* bs12; // bs13 above bs14
    Splitter* bs13; // plvFolder | plvSelected
    QWidget* plvFolder;
    Toolbar* TBFolder;
    QLineEdit* TBFolderCaption;
    ListView* lvFolder; // drags its selected rows
    QWidget* plvSelected;
    Toolbar* TBSelected;
    QLineEdit* TBSelectedCaption;
    ListView* lvSelected; // takes the folder list's rows
    Splitter* bs14;       // Preview | Frame_Preview
    QWidget* Preview;
    PictureBoxControl* PPreview;
    QGroupBox* Frame_Preview;
    QLabel* LFileName;
    QLabel* LType;
    QLabel* LResolution;
    QLabel* LLocation;
};

} // namespace tl
