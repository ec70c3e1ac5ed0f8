#pragma once
// A message the workbench asks its window to show in a modal message box. The classes below the
// windows return these instead of showing anything, so tests read what the user would see.
#include "platform/qt/message_box.h"

#include <string>

namespace tl {

struct UserMessage {
    std::string text;
    std::string title; // empty: the box shows the program's title, "Tessaloom"
    MessageIcon icon = MessageIcon::Information;

    friend bool operator==(const UserMessage&, const UserMessage&) = default;
};

// Shows the message through the window's message-box service.
inline void ShowUserMessage(MessageBoxService& messages, const UserMessage& m) {
    messages.MsgBox(QString::fromStdString(m.text), m.icon, QString::fromStdString(m.title));
}

} // namespace tl
