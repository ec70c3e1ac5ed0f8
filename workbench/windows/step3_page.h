#pragma once
// The page "Step 3 : Save Settings" (Frame_step3): the destination folder with its browse
// button, the generic name, the output format and the overwrite option, with their
// explanations, and a decoration in the bottom-right corner. The batch run reads these
// controls; the window's load and close move them to and from the settings.
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tl {

class CheckBox;
class ImageList;
class PictureBoxControl;

class Step3Page : public QWidget {
    Q_OBJECT
public:
    Step3Page(const ImageList& toolbarPictures, QWidget* parent = nullptr);

    QLabel* lblDestination;
    QLineEdit* txtDestination;
    QPushButton* cmdBrowse;
    QLabel* lblName;
    QLineEdit* txtName;
    QLabel* lblNameInfo;
    QLabel* lblFormat;
    QComboBox* cboFormat; // the output formats, nothing selected as designed
    CheckBox* chkOverwrite;
    QLabel* lblFormatsInfo;
    QPlainTextEdit* txtFormats; // the format names, for information
    PictureBoxControl* iB;      // 320 x 303, kept in the bottom-right corner, beneath all
};

} // namespace tl
