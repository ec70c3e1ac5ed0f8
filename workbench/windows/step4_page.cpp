/*
 * Builds the widgets of the get-ready page: the header and its option, the read-only report, and
 * the command frame with its two buttons and the worker count. It connects no signals.
 */
#include "workbench/windows/step4_page.h"

#include "workbench/batch/batch_run.h"
#include "workbench/windows/check_box.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace tl {

Step4Page::Step4Page(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    lblOverview = new QLabel(QStringLiteral("Fuctions Processing Overview"), this);
    QFont bold = lblOverview->font();
    bold.setBold(true);
    lblOverview->setFont(bold);
    lblOverview->setGeometry(2, 10, 240, 18);
    chkShowDestination =
        new CheckBox(QStringLiteral("Show destination folder when Finished"), this);
    chkShowDestination->setGeometry(250, 9, 300, 20);

    // Only the report's top is fixed here, at kReportTop; its size is not set by this constructor.
    RTF = new QPlainTextEdit(this);
    RTF->setReadOnly(true);
    // A caret shows that the report has the focus, and the keys select in it (to copy).
    RTF->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    RTF->setLineWrapMode(QPlainTextEdit::NoWrap);
    RTF->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RTF->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RTF->move(0, kReportTop);

    Frame_command = new QGroupBox(QStringLiteral("Command Center"), this);
    // Each control inside the frame is inset 12 pixels on both sides, so it is 137 - 24 = 113
    // pixels wide.
    Frame_command->setGeometry(0, kReportTop, kCommandWidth, 164);
    CmdBatchAll = new QPushButton(QStringLiteral("Batch All >>"), Frame_command);
    CmdBatchAll->setGeometry(12, 26, kCommandWidth - 24, 32);
    CmdStop = new QPushButton(QStringLiteral("Stop"), Frame_command);
    CmdStop->setGeometry(12, 66, kCommandWidth - 24, 32);

    lblWorkers = new QLabel(QStringLiteral("&Pictures at once:"), Frame_command);
    lblWorkers->setGeometry(12, 106, kCommandWidth - 24, 18);
    sbWorkers = new QSpinBox(Frame_command);
    sbWorkers->setGeometry(12, 126, kCommandWidth - 24, 26);
    // Zero is the lowest value and displays the special text instead of a number.
    sbWorkers->setRange(0, kMaxBatchWorkers);
    // The automatic count shown is computed by BatchWorkers(0) once, when the page is built.
    sbWorkers->setSpecialValueText(QStringLiteral("Automatic (%1)").arg(BatchWorkers(0)));
    sbWorkers->setToolTip(QStringLiteral(
        "How many pictures the batch works on at once. Automatic: one for each processor core "
        "but one, which is left for this window. Large pictures lower the number, so that the "
        "batch keeps within half of the computer's memory."));
    // With the buddy set, the mnemonic from "&Pictures" moves the focus to the spin box.
    lblWorkers->setBuddy(sbWorkers);
}

} // namespace tl
