#pragma once
// The view a step page lies in. A page keeps the designed places of its controls; where the
// window is smaller than the page needs, the view scrolls the page instead of cutting it, and
// scrolls to a control that the Tab key gives the focus to.
#include "workbench/windows/main_layout.h"

#include <QScrollArea>

namespace tl {

class PageView : public QScrollArea {
    Q_OBJECT
public:
    // Takes the page as its own.
    explicit PageView(QWidget* page, QWidget* parent = nullptr);

    QWidget& page() const { return *widget(); }
    // A scroll bar's thickness in this view.
    int scrollBarExtent() const;
    // The view at its place, the page at its size within it (see fitPage).
    void place(const QRect& view, const PageFit& fit);
    // The focus to the page's first control in the Tab order that can take it, shown as
    // keyboard focus is, and the page scrolled to it.
    void focusFirstControl();
};

} // namespace tl
