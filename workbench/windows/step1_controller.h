#pragma once
// The step 1 page at work: the folder tree chooses the folder whose pictures the folder list
// shows, files go into the image basket by a drop, the Enter key or the ticked rows, leave it
// by removal or are replaced by a picture list, and a click shows a file in the preview pane.
// The folder list, the basket and the preview keep their rows and texts in workbench/basket;
// this class mirrors them in the page's controls and writes status panels 3, 4 and 5.
//
// fBatch creates it with the page and calls FitPreview from its layout handlers.
#include "workbench/basket/folder_listing.h"
#include "workbench/basket/image_basket.h"
#include "workbench/services.h"
#include "workbench/user_message.h"
#include "workbench/windows/preview_pane.h"

#include <QIcon>
#include <QObject>
#include <functional>
#include <map>
#include <string>

class QDrag;
class QTreeWidgetItem;

namespace tl {

class CommonDialog;
class ImageList;
class StatusBar;
class Step1Page;
struct StartupConfig;

class Step1Controller : public QObject {
    Q_OBJECT
public:
    // `typeIcons` is `iSmallFormat`, `tabImages` is `iTab` (its "drop" picture is the drag
    // icon), `cd` the window's common dialog for the picture lists.
    Step1Controller(Step1Page& page, StatusBar& status, const ImageList& typeIcons,
                    const ImageList& tabImages, CommonDialog& cd, const Services& services,
                    StartupConfig& config);
    ~Step1Controller() override;

    // The handlers of the page's controls.
    void FT_SelectionChange(const QString& folder);
    void lvFolder_ItemClick(QTreeWidgetItem* item);
    void lvFolder_ItemCheck(QTreeWidgetItem* item, int column);
    void lvFolder_KeyDown(int key);
    void lvFolder_DragStart();
    void lvSelected_DragDrop(const QString& sourceName);
    void lvSelected_ItemClick(QTreeWidgetItem* item);
    void lvSelected_KeyDown(int key);
    void TBFolder_ButtonClick(int button);
    void TBSelected_ButtonClick(int button);
    // Fits the file preview into its pane again (after a resize or a splitter drag).
    void FitPreview();

    const FolderList& folderList() const { return list_; }
    // The image basket: the batch run takes its files from Paths(), from the top down.
    const ImageBasket& basket() const { return basket_; }

    // Runs a drag of the folder list's rows: exec() unless replaced, so tests drop the rows
    // without a drag loop.
    std::function<void(QDrag&)> runDrag;

private:
    void showFolderRows();
    void showTicks();
    void appendBasketRows(std::size_t first);
    void showBasketRows();
    void removeBasketRows(const std::vector<std::size_t>& ascending);
    void showAdded(const AddOutcome& out);
    void openPictureList();
    void savePictureList();
    void setBasketStatus(const std::string& status);
    void show(const UserMessage& message);
    const QIcon& typeIcon(const std::string& key);

    Step1Page& page_;
    StatusBar& status_;
    const ImageList& typeIcons_;
    const ImageList& tabImages_;
    CommonDialog& cd_;
    Services services_;
    StartupConfig& config_;

    FolderList list_;
    ImageBasket basket_;
    PreviewPane pane_;
    std::map<std::string, QIcon> icons_; // row icons made once per key
    bool fillingFolderRows_ = false;     // ticks set by code are no user's ticks
};

} // namespace tl
