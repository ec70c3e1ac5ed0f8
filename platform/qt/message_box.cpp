/*
 * Maps the portable icon to Qt's and builds an OK-only box, titled through messageTitle and
 * parented by dialogParent(). The box runs through runModal when that is set, otherwise through
 * exec().
 */
#include "platform/qt/message_box.h"

#include <QMessageBox>

namespace tl {

QString messageTitle(const QString& title) {
    return title.isEmpty() ? kDefaultMessageTitle : title;
}

void QtMessageBoxService::MsgBox(const QString& text, MessageIcon icon, const QString& title) {
    // This is the initial value in case the icon is not one of the three enumerators.
    QMessageBox::Icon qtIcon = QMessageBox::Information;
    switch (icon) {
    case MessageIcon::Information:
        qtIcon = QMessageBox::Information;
        break;
    case MessageIcon::Exclamation:
        qtIcon = QMessageBox::Warning;
        break;
    case MessageIcon::Critical:
        qtIcon = QMessageBox::Critical;
        break;
    }
    QMessageBox box(qtIcon, messageTitle(title), text, QMessageBox::Ok, dialogParent());
    box.setTextFormat(Qt::PlainText); // texts are shown exactly as written
    // An empty std::function tests false, so exec() runs by default.
    if (runModal)
        runModal(box);
    else
        box.exec();
}

} // namespace tl
