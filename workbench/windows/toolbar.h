#pragma once
// A toolbar: a row of picture buttons numbered from 1 (a separator takes a number too), each
// with an optional tool tip, and text boxes laid on it as captions. A click reports the button's
// number.
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace tl {

class ImageList;

class Toolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 26;      // 390 twips
    static constexpr int kButtonWidth = 23; // a 16 x 16 picture and its frame
    static constexpr int kButtonHeight = 22;
    static constexpr int kSeparatorWidth = 8;

    explicit Toolbar(QWidget* parent = nullptr);

    // A button showing picture `image` of the list.
    void addButton(const ImageList& images, int image, const QString& toolTip = {});
    void addSeparator();
    int buttonCount() const { return int(buttons_.size()); }
    // The button at a position from 1; null for a separator or an unknown position.
    QToolButton* button(int position) const;
    // A locked, flat text box on the toolbar, at a place in pixels: a caption.
    QLineEdit* addCaption(const QString& text, const QRect& place);

signals:
    void ButtonClick(int position);

private:
    std::vector<QToolButton*> buttons_; // null for separators; owned as children
    int nextLeft_ = 2;
};

} // namespace tl
