/*
 * Implements the basket. `items_` holds the rows in batch order, and `tags_` mirrors their paths
 * for the exact-match duplicate test. Each of the three public adding operations handles an empty
 * folder list in its own way and otherwise hands over to `add`. `add` builds the rows for its road
 * and reports the duplicates and the status. Removal and loading go through `Replace`, which
 * rebuilds `tags_` from the rows so the two containers stay in step.
 */
#include "workbench/basket/image_basket.h"

#include "platform/qt/fso.h"
#include "workbench/basket/image_extensions.h"

#include <algorithm>

namespace tl {

std::vector<std::string> ImageBasket::Paths() const {
    std::vector<std::string> paths;
    paths.reserve(items_.size());
    for (const ImageBasketItem& item : items_) paths.push_back(item.Tag);
    return paths;
}

AddOutcome ImageBasket::AddDropped(const std::vector<BasketCandidate>& selected,
                                   std::size_t sourceRowCount) {
    // With no source rows nothing is added, but the status is still returned and flagged to be
    // written first, as on the drop road.
    if (sourceRowCount == 0) {
        AddOutcome none;
        none.firstNewRow = items_.size();
        none.statusBeforeMessage = true;
        none.status = Status();
        return none;
    }
    return add(Road::Drop, selected, {});
}

AddOutcome ImageBasket::AddSelectedToBasket(const std::vector<BasketCandidate>& selected,
                                            std::size_t folderRowCount,
                                            const std::string& listedFolder) {
    if (folderRowCount == 0) { // the key handler writes the status all the same
        AddOutcome none;
        none.firstNewRow = items_.size();
        none.status = Status();
        return none;
    }
    return add(Road::Enter, selected, listedFolder);
}

AddOutcome ImageBasket::AddChecked(const std::vector<BasketCandidate>& checked,
                                   std::size_t folderRowCount, const std::string& listedFolder) {
    // `acted` is false and `status` stays empty, so the window writes nothing at all.
    if (folderRowCount == 0) {
        AddOutcome none;
        none.acted = false;
        none.firstNewRow = items_.size();
        return none;
    }
    return add(Road::Checked, checked, listedFolder);
}

AddOutcome ImageBasket::add(Road road, const std::vector<BasketCandidate>& candidates,
                            const std::string& listedFolder) {
    AddOutcome out;
    // Taken before any row is appended: with 3 rows in the basket and 2 new ones, the window
    // appends `Items()[3..4]`.
    out.firstNewRow = items_.size();
    out.statusBeforeMessage = road == Road::Drop;
    for (const BasketCandidate& c : candidates) {
        // Paths are compared exactly on every road: file names differ by letter case here.
        if (tags_.count(c.Tag) != 0) {
            ++out.duplicates;
            continue;
        }
        ImageBasketItem item;
        // "Beach.JPG" stays "Beach.JPG" on the Enter road and becomes "Beach" on the other two.
        item.Text = road == Road::Enter ? c.Text : TextWithoutExtension(c.Text);
        item.Tag = c.Tag;
        item.ParentFolder = road == Road::Drop ? FSO().GetParentFolderName(c.Tag) : listedFolder;
        // Taken from the path, not the text, so rows that keep their extension in the text get the
        // same key.
        item.IconKey = LowerExtension(c.Tag);
        tags_.insert(item.Tag);
        items_.push_back(std::move(item));
        ++out.added;
    }
    // For example, 2 duplicates give "2 File(s) already existed in the Basket. There were not
    // added!".
    if (out.duplicates > 0)
        out.duplicateMessage =
            UserMessage{std::to_string(out.duplicates) +
                            " File(s) already existed in the Basket. There were not added!",
                        "Tessaloom", MessageIcon::Information};
    out.status = Status();
    return out;
}

std::vector<std::size_t> ImageBasket::RemoveSelected(std::vector<std::size_t> selectedRows) {
    // Sort, drop repeats, then cut every position at or past the end. With 6 rows, {5, 1, 1, 9}
    // becomes {1, 5}.
    std::sort(selectedRows.begin(), selectedRows.end());
    selectedRows.erase(std::unique(selectedRows.begin(), selectedRows.end()), selectedRows.end());
    selectedRows.erase(std::lower_bound(selectedRows.begin(), selectedRows.end(), items_.size()),
                       selectedRows.end());
    // No valid position: the basket is untouched and the empty list is returned.
    if (selectedRows.empty()) return selectedRows;
    std::vector<ImageBasketItem> kept;
    kept.reserve(items_.size() - selectedRows.size());
    auto next = selectedRows.begin();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // One pass over the rows, with `next` walking the sorted positions in step with `i`.
        if (next != selectedRows.end() && *next == i) {
            ++next;
            continue;
        }
        kept.push_back(std::move(items_[i]));
    }
    // `Replace` rebuilds `tags_` from the kept rows, so removed paths can be added again.
    Replace(std::move(kept));
    return selectedRows;
}

void ImageBasket::RemoveAll() {
    items_.clear();
    tags_.clear();
}

void ImageBasket::Replace(std::vector<ImageBasketItem> items) {
    items_ = std::move(items);
    tags_.clear();
    for (const ImageBasketItem& item : items_) tags_.insert(item.Tag);
}

std::string ImageBasket::Status() const {
    return "Basket: " + std::to_string(items_.size()) + " file(s)";
}

std::string TextWithoutExtension(const std::string& text) {
    // The dot is cut with the extension: for "Beach.JPG", with size 9 and extension length 3, this
    // keeps `substr(0, 5)`, which is "Beach".
    const std::string ext = FSO().GetExtensionName(text);
    if (ext.empty()) return text;
    return text.substr(0, text.size() - ext.size() - 1);
}

} // namespace tl
