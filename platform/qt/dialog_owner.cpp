/*
 * Picks a dialog's parent at the moment of asking, preferring a visible modal window over the
 * owner's window.
 */
#include "platform/qt/dialog_owner.h"

#include <QApplication>

namespace tl {

QWidget* DialogOwner::dialogParent() const {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    if (owner_ && owner_->isVisible()) return owner_->window();
    return nullptr;
}

} // namespace tl
