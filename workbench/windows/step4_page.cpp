#include "workbench/windows/step4_page.h"

#include "workbench/windows/check_box.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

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

    RTF = new QPlainTextEdit(this);
    RTF->setReadOnly(true);
    // A caret shows that the report has the focus, and the keys select in it (to copy).
    RTF->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    RTF->setLineWrapMode(QPlainTextEdit::NoWrap);
    RTF->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RTF->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RTF->move(0, kReportTop);

    Frame_command = new QGroupBox(QStringLiteral("Command Center"), this);
    Frame_command->setGeometry(0, kReportTop, kCommandWidth, 112);
    CmdBatchAll = new QPushButton(QStringLiteral("Batch All >>"), Frame_command);
    CmdBatchAll->setGeometry(12, 26, kCommandWidth - 24, 32);
    CmdStop = new QPushButton(QStringLiteral("Stop"), Frame_command);
    CmdStop->setGeometry(12, 66, kCommandWidth - 24, 32);
}

} // namespace tl
