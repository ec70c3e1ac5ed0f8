#include "workbench/windows/function_basket_controller.h"

#include "platform/qt/file_dialog.h"
#include "platform/qt/message_box.h"
#include "platform/qt/pending_events.h"
#include "workbench/catalogue/function_id.h"
#include "workbench/state/workbench_state.h"
#include "workbench/steps/function_list_file.h"
#include "workbench/user_message.h"
#include "workbench/windows/guarded.h"
#include "workbench/windows/picture_box.h"
#include "workbench/windows/step2_controller.h"
#include "workbench/windows/step2_page.h"
#include "workbench/windows/toolbar.h"
#include "workbench/windows/working_picture_box.h"

#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace tl {

namespace {

// An entry's row of the step table, as its item data.
constexpr int kRowRole = Qt::UserRole;

} // namespace

FunctionBasketController::FunctionBasketController(Step2Page& page, Step2Controller& step2,
                                                   WorkbenchState& state, const Services& services,
                                                   CommonDialog& CD, const QImage& dragPicture,
                                                   QObject* parent)
    : QObject(parent), drag(*page.Lfunctions, *page.LSelectedFunctions, dragPicture), page_(page),
      step2_(step2), state_(state), services_(services), CD_(CD) {
    connect(page.TBTray, &Toolbar::ButtonClick, this,
            [this](int button) { guardedSlot([&] { TBTray_ButtonClick(button); })(); });
    connect(page.CmdAdd, &QPushButton::clicked, this, guardedSlot([this] { CmdAdd_Click(); }));
    connect(page.cmdRemove, &QPushButton::clicked, this,
            guardedSlot([this] { cmdRemove_Click(); }));
    connect(page.cmdStart, &QPushButton::clicked, this, guardedSlot([this] { cmdStart_Click(); }));
    connect(page.cmdRefresh, &QPushButton::clicked, this,
            guardedSlot([this] { cmdRefresh_Click(); }));
    // Lfunctions_DblClick.
    connect(page.Lfunctions, &QTreeWidget::itemDoubleClicked, this,
            guardedSlot([this] { CmdAdd_Click(); }));
    // LSelectedFunctions_DragDrop, once the drag has ended: the preview that Add runs lets
    // events run, which must not happen inside the platform's drag loop.
    connect(&drag, &FunctionDrag::Dropped, this, guardedSlot([this] { CmdAdd_Click(); }),
            Qt::QueuedConnection);
}

// ---- the list and the tree ----

std::optional<int32_t> FunctionBasketController::selectedNode() const {
    const QTreeWidgetItem* item = page_.Lfunctions->currentItem();
    if (!item || !item->isSelected()) return std::nullopt;
    return Step2Controller::nodeIndex(item);
}

int32_t FunctionBasketController::selectedEntry() const {
    const QListWidget& list = *page_.LSelectedFunctions;
    const QList<QListWidgetItem*> selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.row(selected.front());
}

bool FunctionBasketController::showEntries() {
    QListWidget& list = *page_.LSelectedFunctions;
    const std::vector<BasketEntry>& entries = basket_.Entries();
    bool changed = false;
    while (list.count() > int(entries.size())) {
        delete list.takeItem(list.count() - 1);
        changed = true;
    }
    for (size_t k = 0; k < entries.size(); ++k) {
        const QString text = QString::fromStdString(entries[k].text);
        QListWidgetItem* item = list.item(int(k));
        if (!item) {
            item = new QListWidgetItem(text, &list);
            item->setData(kRowRole, int(entries[k].row));
            changed = true;
            continue;
        }
        if (item->text() != text) {
            item->setText(text);
            changed = true;
        }
        if (item->data(kRowRole).toInt() != entries[k].row) {
            item->setData(kRowRole, int(entries[k].row));
            changed = true;
        }
    }
    if (changed) showSelection();
    return changed;
}

void FunctionBasketController::showSelection() {
    QListWidget& list = *page_.LSelectedFunctions;
    const int32_t selected = basket_.Selected();
    if (selected >= 0 && selected < list.count()) {
        list.setCurrentRow(selected);
        return;
    }
    list.setCurrentRow(-1);
    list.clearSelection();
}

// ---- the operations ----

void FunctionBasketController::CmdAdd_Click() {
    if (!AddableNodeText(selectedNode())) return;
    // The step records the panel as shown: the fields the preview does not read from the
    // controls are taken from them first, so no value left by a chain replay goes in.
    takePanelAgain();
    step2_.PreviewFunction(state_.params.CurrentFunctionId);
    // Read again: the tree and the list may have changed while the preview let events run.
    basket_.Select(selectedEntry());
    const AddResult added = basket_.Add(state_, selectedNode(), step2_.controls.swapFlags());
    if (added.message) ShowUserMessage(services_.messages, *added.message);
    showEntries();
}

void FunctionBasketController::TBTray_ButtonClick(int button) {
    switch (button) {
    case 1:
        CmdAdd_Click();
        break;
    case 2:
        runOperation(&FunctionBasket::RemoveSelected);
        break;
    case 3:
        runOperation(&FunctionBasket::Clear);
        break;
    case 4:
        LoadFunctionList();
        break;
    case 5:
        SaveFunctionList();
        break;
    case 7:
        runOperation(&FunctionBasket::MoveUp);
        break;
    case 8:
        runOperation(&FunctionBasket::MoveDown);
        break;
    default: // 6 is the separator
        break;
    }
}

void FunctionBasketController::cmdRemove_Click() {
    TBTray_ButtonClick(2);
}

void FunctionBasketController::cmdStart_Click() {
    TBTray_ButtonClick(3);
}

void FunctionBasketController::cmdRefresh_Click() {
    PreviewChain();
}

void FunctionBasketController::runOperation(BasketFollowUp (FunctionBasket::*operation)()) {
    basket_.Select(selectedEntry());
    const BasketFollowUp followUp = (basket_.*operation)();
    if (followUp == BasketFollowUp::Nothing) return;
    showEntries();
    paint(CarryOut(followUp, state_, basket_, stepHooks()));
    showEntries();
}

void FunctionBasketController::PreviewChain() {
    paint(tl::PreviewChain(state_, basket_, stepHooks()));
    showEntries();
}

void FunctionBasketController::LoadFunctionList() {
    const auto path =
        CD_.ShowOpen(QString::fromLatin1(kFunctionListOpenFilter), kFunctionListExtension);
    if (!path) return;
    const FunctionListLoad load = tl::LoadFunctionList(state_, basket_, *path, stepHooks());
    showEntries();
    if (load.message) ShowUserMessage(services_.messages, *load.message);
    paint(load.repaint);
}

void FunctionBasketController::SaveFunctionList() {
    if (basket_.Empty()) return;
    const auto path =
        CD_.ShowSave(QString::fromLatin1(kFunctionListSaveFilter), kFunctionListExtension);
    if (!path) return;
    if (const auto message = tl::SaveFunctionList(basket_, *path))
        ShowUserMessage(services_.messages, *message);
}

// ---- painting and the panel ----

void FunctionBasketController::paint(Repaint repaint) {
    switch (repaint) {
    case Repaint::None:
        return;
    case Repaint::ThroughPreview:
        // Before a function's panel has been set up the preview paints nothing; the box
        // must not go on showing a chain the basket no longer has.
        if (state_.params.PanelReady)
            step2_.PreviewFunction(-1);
        else
            PaintPixelArray(*page_.iDst, state_.picture.PreviewBits);
        break;
    case Repaint::Direct:
        PaintPixelArray(*page_.iDst, state_.picture.PreviewBits);
        break;
    }
    // The replay left its last step's values in the fields.
    takePanelAgain();
}

void FunctionBasketController::takePanelAgain() {
    switch (state_.params.CurrentFunctionId) {
    case catalogue::kSwapRgbId:
        step2_.controls.enterBanks();
        break;
    case catalogue::kGlassId:
        step2_.controls.enterGlassFrame();
        break;
    case catalogue::kCurtainId:
        step2_.controls.enterCurtainFrame();
        break;
    default:
        break;
    }
    // The pick point the user set (kept in pixels, which no step changes) is the pick point
    // again.
    PickFields& pick = state_.pick;
    movePickPoint(pick, pick.PickPixelX, pick.PickPixelY, state_.picture.PictureWidth,
                  state_.picture.PictureHeight);
}

StepHooks FunctionBasketController::stepHooks() {
    StepHooks hooks;
    hooks.pendingEvents = [this] {
        // Handlers that run now read the list: it shows the basket as it stands.
        showEntries();
        services_.pendingEvents.DoEvents();
    };
    hooks.swapBoxes = [this] { return step2_.controls.swapFlags(); };
    hooks.previewBox = BoxSize{page_.iDst->width(), page_.iDst->height()};
    return hooks;
}

} // namespace tl
