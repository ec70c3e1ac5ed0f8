#pragma once
// Modal message boxes: a text, an icon, a title and one OK button. Behind an interface so that
// tests answer in place of a modal loop.
#include <QString>

class QWidget;

namespace tl {

enum class MessageIcon { Information, Exclamation, Critical };

// The title a box shows when the caller gives none of its own.
inline const QString kDefaultMessageTitle = QStringLiteral("Tessaloom");

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // Shows the text until the user answers. An empty title means "none of its own".
    virtual void MsgBox(const QString& text, MessageIcon icon, const QString& title = {}) = 0;
};

// The title actually shown for a requested one.
QString messageTitle(const QString& title);

// Qt's message box, modal to the application.
class QtMessageBoxService : public MessageBoxService {
public:
    void MsgBox(const QString& text, MessageIcon icon, const QString& title = {}) override;
};

} // namespace tl
