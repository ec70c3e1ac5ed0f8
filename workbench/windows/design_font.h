#pragma once
// The small font the window designs were measured in (8 points at 96 dots per inch, 11 pixels),
// for captions that must fit their designed places: a condensed face where one is installed,
// the widget's own family otherwise.
#include <QFont>

namespace tl {

inline QFont designFont(const QFont& base, int pixelSize = 11, bool bold = false) {
    QFont f = base;
    f.setFamilies({QStringLiteral("DejaVu Sans Condensed"), base.family()});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

} // namespace tl
