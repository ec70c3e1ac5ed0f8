#pragma once
// The image basket of step 1 (`lvSelected`): the files the batch run processes, one
// `ImageBasketItem` a row, in the order the batch takes them. Rows come from the folder list by
// three roads that differ in small ways (which text a row gets, where its parent folder comes
// from, and in which order the window writes the status and shows the duplicate message), leave
// by removal, or are replaced as a whole by a picture list file.
//
// The window mirrors the rows in its list view: after an adding operation it appends the rows
// from `AddOutcome::firstNewRow` on; after a removal it removes the positions the operation
// names, or shows `Items()` again.
#include "workbench/user_message.h"

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace tl {

struct ImageBasketItem {
    std::string Text;         // column "File Name"
    std::string Tag;          // the full path: what the batch run and the list files use
    std::string ParentFolder; // column "Parent Folder"
    std::string IconKey;      // the lower-case extension of the path, a key of the type icons

    friend bool operator==(const ImageBasketItem&, const ImageBasketItem&) = default;
};

// A row of the folder list offered to the basket: its text (the file's name) and full path.
struct BasketCandidate {
    std::string Text;
    std::string Tag;
};

// What an adding operation gives the window to show.
struct AddOutcome {
    bool acted = true;           // false: nothing at all happens, not even the status
    std::size_t firstNewRow = 0; // the new rows are Items()[firstNewRow ..]
    std::size_t added = 0;
    std::size_t duplicates = 0;
    std::optional<UserMessage> duplicateMessage; // when duplicates > 0
    bool statusBeforeMessage = false; // the drop writes the status first, the others after
    std::string status;               // status panel 3
};

class ImageBasket {
public:
    const std::vector<ImageBasketItem>& Items() const { return items_; }
    std::size_t Count() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }
    // The full paths from the top down, as the batch run and the list writer read them.
    std::vector<std::string> Paths() const;

    // A drop of the folder list on the basket (`lvSelected_DragDrop`): `selected` are the
    // source's selected rows from the top down and `sourceRowCount` its number of rows. Texts
    // lose their extension; the parent folder comes from the path.
    AddOutcome AddDropped(const std::vector<BasketCandidate>& selected, std::size_t sourceRowCount);
    // Enter in the folder list (`AddSelectedToBasket`, then the status of `lvFolder_KeyDown`):
    // the selected rows keep their text as it is; the parent folder is the listed folder.
    AddOutcome AddSelectedToBasket(const std::vector<BasketCandidate>& selected,
                                   std::size_t folderRowCount, const std::string& listedFolder);
    // `TBFolder` button 3: the ticked rows, texts without extension, the listed folder as parent.
    // Nothing at all happens when the folder list has no rows.
    AddOutcome AddChecked(const std::vector<BasketCandidate>& checked, std::size_t folderRowCount,
                          const std::string& listedFolder);

    // `TBSelected` button 1 and the Delete key: removes the rows at these positions (0-based,
    // any order; positions outside the basket are ignored). The rest keep their order. Returns
    // the removed positions in ascending order.
    std::vector<std::size_t> RemoveSelected(std::vector<std::size_t> selectedRows);
    // `TBSelected` button 2.
    void RemoveAll();
    // The picture list reader's replacement of the whole basket.
    void Replace(std::vector<ImageBasketItem> items);

    // Status panel 3: "Basket: n file(s)".
    std::string Status() const;

private:
    enum class Road { Drop, Enter, Checked };
    AddOutcome add(Road road, const std::vector<BasketCandidate>& candidates,
                   const std::string& listedFolder);

    std::vector<ImageBasketItem> items_;
    std::unordered_set<std::string> tags_; // every row's path, for the duplicate test
};

// The file name `text` less its extension and the dot before it ("Beach.JPG" gives "Beach");
// a text without an extension stays whole.
std::string TextWithoutExtension(const std::string& text);

} // namespace tl
