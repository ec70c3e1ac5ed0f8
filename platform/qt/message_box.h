#pragma once
// Modal message boxes: a text, an icon, a title and one OK button. Behind an interface so that
// tests answer in place of a modal loop. The boxes belong to the service's owner window (the
// start-up window, then the main window), so they open over it.
#include "platform/qt/dialog_owner.h"

#include <QString>
#include <functional>

class QMessageBox;

namespace tl {

enum class MessageIcon { Information, Exclamation, Critical };

// The title a box shows when the caller gives none of its own.
inline const QString kDefaultMessageTitle = QStringLiteral("Tessaloom");

class MessageBoxService : public DialogOwner {
public:
    virtual ~MessageBoxService() = default;
    // Shows the text until the user answers. An empty title means "none of its own".
    virtual void MsgBox(const QString& text, MessageIcon icon, const QString& title = {}) = 0;
};

// The title actually shown for a requested one.
QString messageTitle(const QString& title);

// Qt's message box, modal to the application, over its owner.
class QtMessageBoxService : public MessageBoxService {
public:
    void MsgBox(const QString& text, MessageIcon icon, const QString& title = {}) override;
    // The modal loop of a box; exec() unless replaced, so tests look at the box without one.
    std::function<void(QMessageBox&)> runModal;
};

} // namespace tl
