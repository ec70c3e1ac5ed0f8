#pragma once
// An image list: pictures numbered from 1 in the order they were added, each with an optional
// key. Toolbars, the tab strip and the trees take their pictures from one by number or key.
#include <QIcon>
#include <QImage>
#include <QString>
#include <vector>

namespace tl {

class ImageList {
public:
    void add(const QImage& image, const QString& key = {});
    void clear() { items_.clear(); }
    int count() const { return int(items_.size()); }

    // Picture `index` (from 1); a null image for an index outside the list.
    QImage image(int index) const;
    // The picture under the key; a null image when no picture has it.
    QImage image(const QString& key) const;
    QIcon icon(int index) const;
    bool hasKey(const QString& key) const;

private:
    struct Item {
        QImage image;
        QString key;
    };
    std::vector<Item> items_;
};

} // namespace tl
