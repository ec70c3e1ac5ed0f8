/*
 * Drives the step 1 page. The constructor connects the folder tree, the two list views and the two
 * toolbars to handlers that update the folder listing and the image basket. The handlers then copy
 * those models back into the controls and the status bar panels. Each signal goes through handle,
 * so an exception stops at its handler. Folder rows are rebuilt whole on a folder change, while
 * basket rows are appended from the first new index or removed by position, so the basket view's
 * row order must keep matching basket_.Items(). A flag separates ticks set by code from ticks set
 * by the user.
 */
#include "workbench/windows/step1_controller.h"

#include "platform/qt/file_dialog.h"
#include "workbench/basket/picture_list_file.h"
#include "workbench/state/startup_config.h"
#include "workbench/windows/folder_tree.h"
#include "workbench/windows/guarded.h"
#include "workbench/windows/image_list.h"
#include "workbench/windows/list_view.h"
#include "workbench/windows/status_bar.h"
#include "workbench/windows/step1_page.h"
#include "workbench/windows/toolbar.h"

#include <QDrag>
#include <QMimeData>
#include <QPixmap>
#include <QScopedValueRollback>
#include <optional>

namespace tl {

namespace {

// Status bar panel indexes: 3 is the basket count, written by setBasketStatus; 4 is the folder's
// file count and 5 the current folder, both written by FT_SelectionChange.
constexpr int kBasketPanel = 3, kFolderCountPanel = 4, kFolderPanel = 5;

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// Runs a handler so that no exception reaches Qt's event loop.
template <class F> void handle(F f) {
    // guardedSlot wraps f in a guarded callable that is called at once, so each connected lambda
    // in the constructor runs its handler inside that guard.
    guardedSlot(std::move(f))();
}

// The row position of an item of a list without a tree; nothing for a stray item.
std::optional<std::size_t> rowOf(const QTreeWidget& list, QTreeWidgetItem* item) {
    // A null item is mapped to -1, and indexOfTopLevelItem also gives -1 for an item that is not
    // at the top level, so both cases end as nullopt.
    const int row = item ? list.indexOfTopLevelItem(item) : -1;
    if (row < 0) return std::nullopt;
    return std::size_t(row);
}

// The path of the clicked row when it is the list's only selected row: a preview is shown then.
template <class Row>
std::optional<std::string> clickedFile(const ListView& list, QTreeWidgetItem* item,
                                       const std::vector<Row>& rows) {
    // With zero or several rows selected, for example after a Ctrl+click adds a second row, the
    // click shows no preview.
    if (list.selectedRows().size() != 1) return std::nullopt;
    const auto row = rowOf(list, item);
    // The view row position is used as the model index, so view rows and model rows must stay in
    // the same order; a view row at or past the model's size, such as row 5 of a 5-row model,
    // gives nothing.
    if (!row || *row >= rows.size()) return std::nullopt;
    return rows[*row].Tag;
}

} // namespace

// runDrag defaults to a blocking copy-only drag. pane_ is built from the page, the status bar and
// the type icons after the reference members are set.
Step1Controller::Step1Controller(Step1Page& page, StatusBar& status, const ImageList& typeIcons,
                                 const ImageList& tabImages, CommonDialog& cd,
                                 const Services& services, StartupConfig& config)
    : runDrag([](QDrag& drag) { drag.exec(Qt::CopyAction); }), page_(page), status_(status),
      typeIcons_(typeIcons), tabImages_(tabImages), cd_(cd), services_(services), config_(config),
      pane_(page, status, typeIcons) {
    ListView* folder = page.lvFolder;
    ListView* basket = page.lvSelected;
    // Each lambda captures this; because this is also the connection context, Qt drops the
    // connections when the controller is destroyed.
    connect(page.FT, &FolderTree::FolderSelected, this,
            [this](const QString& path) { handle([&] { FT_SelectionChange(path); }); });
    connect(folder, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { handle([&] { lvFolder_ItemClick(item); }); });
    // itemChanged fires for any data change of an item, including check states set by code, which
    // lvFolder_ItemCheck filters out through fillingFolderRows_.
    connect(folder, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        handle([&] { lvFolder_ItemCheck(item, column); });
    });
    connect(folder, &ListView::KeyDown, this,
            [this](int key) { handle([&] { lvFolder_KeyDown(key); }); });
    connect(folder, &ListView::DragStart, this, [this] { handle([&] { lvFolder_DragStart(); }); });
    connect(basket, &ListView::DragDrop, this,
            [this](const QString& source) { handle([&] { lvSelected_DragDrop(source); }); });
    connect(basket, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { handle([&] { lvSelected_ItemClick(item); }); });
    connect(basket, &ListView::KeyDown, this,
            [this](int key) { handle([&] { lvSelected_KeyDown(key); }); });
    connect(page.TBFolder, &Toolbar::ButtonClick, this,
            [this](int button) { handle([&] { TBFolder_ButtonClick(button); }); });
    connect(page.TBSelected, &Toolbar::ButtonClick, this,
            [this](int button) { handle([&] { TBSelected_ButtonClick(button); }); });
}

Step1Controller::~Step1Controller() = default;

void Step1Controller::FT_SelectionChange(const QString& folder) {
    // The folder list computes the new rows and both status texts; the chosen folder is kept in
    // the startup config's SourceFolder.
    const FolderList::FolderChange change = list_.ChangeFolder(folder.toStdString());
    config_.SourceFolder.assign(change.sourceFolder);
    status_.setPanelText(kFolderPanel, text(change.currentDirectoryStatus));
    showFolderRows();
    status_.setPanelText(kFolderCountPanel, text(change.countStatus));
}

void Step1Controller::showFolderRows() {
    // The items are built while detached and then added in one call, so the view gets one
    // insertion rather than one per row.
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(list_.RowCount()));
    for (const FolderRow& row : list_.Rows()) {
        auto* item = new QTreeWidgetItem({text(row.Text), text(row.SizeText), text(row.TypeText)});
        // Each row gets a checkbox in column 0 that starts at the model's Checked value.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, row.Checked ? Qt::Checked : Qt::Unchecked);
        item->setIcon(0, typeIcon(row.IconKey));
        items.append(item);
    }
    // Clearing and adding may emit itemChanged while the flag is true, so lvFolder_ItemCheck
    // ignores those signals; the rollback restores the old value on leaving, even by an exception.
    const QScopedValueRollback filling(fillingFolderRows_, true);
    page_.lvFolder->clear();
    page_.lvFolder->addTopLevelItems(items);
}

void Step1Controller::showTicks() {
    // Setting the ticks from code would otherwise reach lvFolder_ItemCheck as user ticks and write
    // them back into the model.
    const QScopedValueRollback filling(fillingFolderRows_, true);
    const std::vector<FolderRow>& rows = list_.Rows();
    // setTicks asks the predicate for each view row; a view row past the model's end is shown
    // unticked.
    page_.lvFolder->setTicks(
        [&](std::size_t row) { return row < rows.size() && rows[row].Checked; });
}

void Step1Controller::lvFolder_ItemCheck(QTreeWidgetItem* item, int column) {
    // Only column 0 holds the checkbox, so changes in other columns, or changes made while the
    // rows are being filled, are not user ticks.
    if (fillingFolderRows_ || column != 0) return;
    // A stray item is ignored; otherwise the view row position is taken as the model row index.
    if (const auto row = rowOf(*page_.lvFolder, item))
        list_.SetChecked(*row, item->checkState(0) == Qt::Checked);
}

void Step1Controller::lvFolder_ItemClick(QTreeWidgetItem* item) {
    if (const auto path = clickedFile(*page_.lvFolder, item, list_.Rows()))
        pane_.ShowPictureInfo(*path);
}

void Step1Controller::lvSelected_ItemClick(QTreeWidgetItem* item) {
    if (const auto path = clickedFile(*page_.lvSelected, item, basket_.Items()))
        pane_.ShowPictureInfo(*path);
}

void Step1Controller::lvFolder_KeyDown(int key) {
    // Only Return or keypad Enter adds the selected rows; any other key does nothing.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    // The folder list turns the selected view rows into candidates, and the basket returns an
    // AddOutcome that showAdded mirrors into the view and the status panel.
    showAdded(basket_.AddSelectedToBasket(list_.Candidates(page_.lvFolder->selectedRows()),
                                          list_.RowCount(), list_.Folder()));
}

void Step1Controller::lvFolder_DragStart() {
    // The payload is the source list's object name under the list view's rows MIME type;
    // lvSelected_DragDrop accepts a drop only when the name it gets equals lvFolder's object name.
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(ListView::kRowsMimeType),
                  page_.lvFolder->objectName().toUtf8());
    // Qt disposes of a drag once it has run; one never run goes with the list.
    auto* drag = new QDrag(page_.lvFolder);
    drag->setMimeData(data);
    drag->setPixmap(QPixmap::fromImage(tabImages_.image(QStringLiteral("drop"))));
    runDrag(*drag);
}

void Step1Controller::lvSelected_DragDrop(const QString& sourceName) {
    // The folder list is the one source of rows on this page.
    if (sourceName != page_.lvFolder->objectName()) return;
    // A drop adds the folder list's currently selected rows, not rows carried in the MIME data,
    // and unlike the Enter and toolbar paths it passes no folder.
    showAdded(
        basket_.AddDropped(list_.Candidates(page_.lvFolder->selectedRows()), list_.RowCount()));
}

void Step1Controller::lvSelected_KeyDown(int key) {
    // Delete acts exactly as the Remove Selected button, including the basket status update that
    // follows it.
    if (key == Qt::Key_Delete) TBSelected_ButtonClick(1);
}

void Step1Controller::TBFolder_ButtonClick(int button) {
    // The buttons are numbered from 1 in the order the page adds them: check all, uncheck all,
    // then add checked; any other number does nothing.
    switch (button) {
    case 1:
        list_.CheckAll();
        // showTicks updates only the check states, not the rows themselves.
        showTicks();
        break;
    case 2:
        list_.UncheckAll();
        showTicks();
        break;
    case 3:
        showAdded(basket_.AddChecked(list_.CheckedCandidates(), list_.RowCount(), list_.Folder()));
        break;
    default:
        break;
    }
}

void Step1Controller::TBSelected_ButtonClick(int button) {
    // The numbers follow the order of TBSelected's buttons on the page: remove selected, remove
    // all, open list, save list.
    switch (button) {
    case 1:
        removeBasketRows(basket_.RemoveSelected(page_.lvSelected->selectedRows()));
        break;
    case 2:
        basket_.RemoveAll();
        // The basket is now empty, so the view is simply cleared rather than rebuilt.
        page_.lvSelected->clear();
        break;
    case 3:
        openPictureList();
        break;
    case 4:
        savePictureList();
        break;
    default:
        break;
    }
    // The basket panel is rewritten after every button, including an unknown one or a cancelled
    // dialog.
    setBasketStatus(basket_.Status());
}

void Step1Controller::showAdded(const AddOutcome& out) {
    // When the basket did nothing, the rows, the status and the messages all stay as they are.
    if (!out.acted) return;
    // Only the rows from firstNewRow on are new, so the view is extended rather than rebuilt.
    appendBasketRows(out.firstNewRow);
    // The status is written exactly once, either before or after the duplicate message, as the
    // outcome chooses.
    if (out.statusBeforeMessage) setBasketStatus(out.status);
    if (out.duplicateMessage) show(*out.duplicateMessage);
    if (!out.statusBeforeMessage) setBasketStatus(out.status);
}

void Step1Controller::appendBasketRows(std::size_t first) {
    QList<QTreeWidgetItem*> items;
    const std::vector<ImageBasketItem>& rows = basket_.Items();
    // For example, first 3 with 5 items appends items 3 and 4; a first equal to the size appends
    // nothing.
    for (std::size_t i = first; i < rows.size(); ++i) {
        auto* item = new QTreeWidgetItem({text(rows[i].Text), text(rows[i].ParentFolder)});
        item->setIcon(0, typeIcon(rows[i].IconKey));
        items.append(item);
    }
    page_.lvSelected->addTopLevelItems(items);
}

void Step1Controller::showBasketRows() {
    page_.lvSelected->clear();
    appendBasketRows(0);
}

// From the bottom up, a run of neighbouring rows at a time, so that the positions still to go
// stay where they were.
void Step1Controller::removeBasketRows(const std::vector<std::size_t>& ascending) {
    // Rows are removed through the model, so a whole run of neighbouring rows goes in one call.
    QAbstractItemModel& rows = *page_.lvSelected->model();
    // end is one past the last index in ascending that is still to be removed.
    std::size_t end = ascending.size();
    while (end > 0) {
        // Steps back while the previous index is one less, to find where the run ending at end-1
        // starts. For [1,2,5,6,7], the first pass removes 3 rows at 5 and the second removes 2
        // rows at 1.
        std::size_t begin = end - 1;
        while (begin > 0 && ascending[begin - 1] + 1 == ascending[begin]) --begin;
        rows.removeRows(int(ascending[begin]), int(end - begin));
        end = begin;
    }
}

void Step1Controller::openPictureList() {
    const std::optional<std::string> path =
        cd_.ShowOpen(QString::fromLatin1(kPictureListFilter), kPictureListExtension);
    // A cancelled dialog leaves the basket and the view untouched.
    if (!path) return;
    const ListFileOutcome out = LoadPictureList(basket_, *path);
    // After a load that changed the basket, the whole view is rebuilt from it; the messages are
    // shown whether or not the basket changed.
    if (out.basketChanged) showBasketRows();
    for (const UserMessage& m : out.messages) show(m);
}

void Step1Controller::savePictureList() {
    // Saving an empty basket does nothing, and no dialog opens.
    if (basket_.Empty()) return;
    const std::optional<std::string> path =
        cd_.ShowSave(QString::fromLatin1(kPictureListFilter), kPictureListExtension);
    if (!path) return;
    const ListFileOutcome out = SaveList(basket_, *path);
    for (const UserMessage& m : out.messages) show(m);
}

void Step1Controller::FitPreview() {
    pane_.FitPreview();
}

void Step1Controller::setBasketStatus(const std::string& status) {
    status_.setPanelText(kBasketPanel, text(status));
}

void Step1Controller::show(const UserMessage& message) {
    ShowUserMessage(services_.messages, message);
}

const QIcon& Step1Controller::typeIcon(const std::string& key) {
    // The icon for each key is made once and kept in icons_; the returned reference stays valid
    // because std::map nodes do not move when others are inserted.
    auto found = icons_.find(key);
    if (found == icons_.end()) {
        // A key without a type icon gives a row without one.
        const QImage image = typeIcons_.image(text(key));
        found =
            icons_.emplace(key, image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image))).first;
    }
    return found->second;
}

} // namespace tl
