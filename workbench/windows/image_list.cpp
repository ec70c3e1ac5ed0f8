/*
 * Keeps pictures in the order added and finds them by number from 1 or by key; icon and hasKey go
 * through the two image lookups, so a null image always means no such picture.
 */
#include "workbench/windows/image_list.h"

#include <QPixmap>

namespace tl {

void ImageList::add(const QImage& image, const QString& key) {
    items_.push_back({image, key});
}

QImage ImageList::image(int index) const {
    if (index < 1 || index > count()) return {};
    return items_[size_t(index - 1)].image;
}

QImage ImageList::image(const QString& key) const {
    // An empty key never matches, even a picture added without one; with a key used twice, the
    // first picture added wins.
    for (const Item& item : items_)
        if (!key.isEmpty() && item.key == key) return item.image;
    return {};
}

QIcon ImageList::icon(int index) const {
    const QImage img = image(index);
    return img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img));
}

bool ImageList::hasKey(const QString& key) const {
    return !image(key).isNull();
}

} // namespace tl
