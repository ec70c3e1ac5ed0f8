/*
 * Runs waiting Qt events through QCoreApplication::processEvents when DoEvents is called.
 */
#include "platform/qt/pending_events.h"

#include <QCoreApplication>

namespace tl {

void QtPendingEvents::DoEvents() {
    QCoreApplication::processEvents();
}

} // namespace tl
