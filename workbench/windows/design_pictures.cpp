/*
 * Loads each window picture by file name from the ":/pictures/" resource folder. The tab, toolbar
 * and tree pictures are gathered into image lists in the order in which their numbers are used.
 */
#include "workbench/windows/design_pictures.h"

#include <QPixmap>

namespace tl {

namespace {
QImage picture(const QString& name) {
    // A missing resource gives a null image rather than an error.
    return QImage(QStringLiteral(":/pictures/") + name);
}
} // namespace

QImage splashPicture() {
    return picture(QStringLiteral("splash.png"));
}
QImage aboutPicture() {
    return picture(QStringLiteral("about.png"));
}
QImage helpButtonPicture() {
    return picture(QStringLiteral("button_help.png"));
}
QImage onlineButtonPicture() {
    return picture(QStringLiteral("button_online.png"));
}
QImage aboutButtonPicture() {
    return picture(QStringLiteral("button_about.png"));
}
QImage stepThreePicture() {
    return picture(QStringLiteral("step3.png"));
}
QIcon windowIcon() {
    return QIcon(QPixmap::fromImage(picture(QStringLiteral("window_icon.png"))));
}

ImageList tabImages() {
    ImageList list;
    for (int i = 1; i <= 4; ++i) list.add(picture(QStringLiteral("tab%1.png").arg(i)));
    // The icon comes fifth, after tab1 to tab4, and the drag picture comes sixth under the key
    // "drop".
    list.add(picture(QStringLiteral("window_icon.png")));
    list.add(picture(QStringLiteral("drop.png")), QStringLiteral("drop"));
    return list;
}

ImageList toolbarImages() {
    ImageList list;
    for (int i = 1; i <= toolbar_image::kBrowse; ++i)
        list.add(picture(QStringLiteral("toolbar%1.png").arg(i, 2, 10, QLatin1Char('0'))));
    return list;
}

ImageList treeImages() {
    ImageList list;
    list.add(picture(QStringLiteral("tree_function.png")));
    list.add(picture(QStringLiteral("tree_group.png")));
    return list;
}

} // namespace tl
