#pragma once
// The page "Step 4 : Get Ready" (Frame_step4): the batch report, the command frame with
// "Batch All >>", "Stop" and how many pictures the batch works on at once, and the option to
// show the destination folder afterwards. The batch run is wired to these controls.
#include <QWidget>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace tl {

class CheckBox;

class Step4Page : public QWidget {
    Q_OBJECT
public:
    static constexpr int kReportTop = 32;     // RTF's top, never changed
    static constexpr int kCommandWidth = 137; // Frame_command's width, never changed

    explicit Step4Page(QWidget* parent = nullptr);

    QLabel* lblOverview;
    CheckBox* chkShowDestination;
    QPlainTextEdit* RTF; // the report: locked, both scroll bars
    QGroupBox* Frame_command;
    QPushButton* CmdBatchAll;
    QPushButton* CmdStop;
    // Pictures at once, 1 to kMaxBatchWorkers; 0 shows "Automatic" and the number it gives.
    QLabel* lblWorkers;
    QSpinBox* sbWorkers;
};

} // namespace tl
