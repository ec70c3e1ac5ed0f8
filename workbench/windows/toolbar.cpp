/*
 * Lays out a toolbar from left to right. Each added button or separator advances nextLeft_, and
 * each also takes the next entry in buttons_, so an entry's index plus one is the position its
 * click reports. Captions are placed freely and do not take part in the numbering.
 */
#include "workbench/windows/toolbar.h"

#include "workbench/windows/design_font.h"
#include "workbench/windows/image_list.h"

#include <QFont>
#include <QLineEdit>
#include <QToolButton>

namespace tl {

Toolbar::Toolbar(QWidget* parent) : QWidget(parent) {
    // The height is fixed at kHeight; the width is kept.
    resize(width(), kHeight);
}

void Toolbar::addButton(const ImageList& images, int image, const QString& toolTip) {
    auto* b = new QToolButton(this);
    b->setIcon(images.icon(image));
    b->setIconSize(QSize(16, 16));
    b->setAutoRaise(true);
    b->setToolTip(toolTip);
    b->setFocusPolicy(Qt::NoFocus);
    // Buttons are centred vertically, (26 - 22) / 2 = 2, and start at x 2, each 23 pixels after
    // the previous one.
    b->setGeometry(nextLeft_, (kHeight - kButtonHeight) / 2, kButtonWidth, kButtonHeight);
    nextLeft_ += kButtonWidth;
    // Separators count in buttons_, so after five buttons and a separator, the next button is
    // position 7.
    const int position = int(buttons_.size()) + 1;
    connect(b, &QToolButton::clicked, this, [this, position] { emit ButtonClick(position); });
    buttons_.push_back(b);
}

void Toolbar::addSeparator() {
    // The null entry keeps the numbering but has no button, so it emits no click.
    buttons_.push_back(nullptr);
    nextLeft_ += kSeparatorWidth;
}

QToolButton* Toolbar::button(int position) const {
    // Returns null for positions outside 1 to buttonCount; a separator's position returns its null
    // entry.
    if (position < 1 || position > buttonCount()) return nullptr;
    return buttons_[size_t(position - 1)];
}

QLineEdit* Toolbar::addCaption(const QString& text, const QRect& place) {
    auto* box = new QLineEdit(text, this);
    box->setReadOnly(true);
    box->setFrame(false);
    box->setFocusPolicy(Qt::NoFocus);
    box->setFont(designFont(box->font(), 11, /*bold=*/true));
    QPalette pal = box->palette();
    // The box's base takes the button colour, so the caption blends into the toolbar.
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    box->setPalette(pal);
    box->setGeometry(place);
    box->setCursorPosition(0); // show the caption from its start
    return box;
}

} // namespace tl
