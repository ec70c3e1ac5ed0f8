#pragma once
// The page "Step 2 : Select Functions" (Frame_step2): the function tree beside the function
// basket (splitter bs21), and the column Frame_controls with the current function's header,
// the original and live preview boxes and the basket buttons. The controls are public: the
// catalogue, the parameter panel and the function basket are wired to them.
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace tl {

class ImageList;
class PictureBoxControl;
class Splitter;
class Toolbar;

class Step2Page : public QWidget {
    Q_OBJECT
public:
    static constexpr int kControlsWidth = 297; // Frame_controls, never changed
    static constexpr int kPreviewWidth = 200;  // iOri and iDst
    static constexpr int kPreviewHeight = 174;

    Step2Page(const ImageList& toolbarPictures, const ImageList& treePictures,
              QWidget* parent = nullptr);

    Splitter* bs21; // Lfunctions | pLSelectedFunctions
    QTreeWidget* Lfunctions;
    QWidget* pLSelectedFunctions;
    // Buttons 1 to 8: add, remove, clear all, open list, save list, a separator, up, down.
    Toolbar* TBTray;
    QLineEdit* Text2;                // the caption "Function Basket"
    QListWidget* LSelectedFunctions; // the basket's entries; its steps are in FunctionBasket

    QWidget* Frame_controls;
    QLabel* lblCurrentFunction;
    QLabel* CLab;
    QLabel* lblOriginal;
    PictureBoxControl* iOri;
    QLabel* lblLivePreview;
    PictureBoxControl* iDst;
    QPushButton* cmdRefresh;
    QPushButton* CmdAdd;
    QPushButton* cmdRemove;
    QPushButton* cmdStart;
};

} // namespace tl
