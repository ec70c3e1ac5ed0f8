#pragma once
// The window a service's dialogs belong to. A dialog with an owner opens over it, and the
// window manager keeps it with that window (above it, minimised and brought back with it); one
// without belongs to a hidden window of the toolkit and opens in the middle of the screen.
#include <QPointer>
#include <QWidget>

namespace tl {

class DialogOwner {
public:
    // The owner from now on, or none; kept only while that window lives.
    void setOwner(QWidget* owner) { owner_ = owner; }
    QWidget* owner() const { return owner_; }
    // The parent for a dialog opened now: a modal window shown above the owner (a message from
    // inside a dialog belongs to that dialog), else the owner's window while it is shown, else
    // none.
    QWidget* dialogParent() const;

private:
    QPointer<QWidget> owner_;
};

} // namespace tl
