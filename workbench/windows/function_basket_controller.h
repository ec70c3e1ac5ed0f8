#pragma once
// The function basket at work on the step 2 page: the basket's toolbar TBTray, the buttons
// "<< Add Function", "Remove Function", "Start Over" and "Refresh", a double click in the
// function tree and a function dragged onto the basket list. The basket itself
// (workbench/steps) decides what changes; this class hands it the list's selection, shows its
// entries in LSelectedFunctions, paints what its chain replays say, and asks for the function
// list files through the common dialog.
#include "workbench/services.h"
#include "workbench/steps/chain_preview.h"
#include "workbench/steps/function_basket.h"
#include "workbench/steps/step_dispatcher.h"
#include "workbench/windows/function_drag.h"

#include <QObject>
#include <cstdint>
#include <optional>

namespace tl {

class CommonDialog;
class Step2Controller;
class Step2Page;
struct WorkbenchState;

class FunctionBasketController : public QObject {
    Q_OBJECT
public:
    FunctionBasketController(Step2Page& page, Step2Controller& step2, WorkbenchState& state,
                             const Services& services, CommonDialog& CD, const QImage& dragPicture,
                             QObject* parent = nullptr);

    // The steps in the order shown: the batch run reads them once through Steps().
    const FunctionBasket& basket() const { return basket_; }

    // Add: the current function with its panel as shown (its preview runs first).
    void CmdAdd_Click();
    // Buttons 1 to 8: add, remove, start over, open a list, save the list, (separator), up,
    // down.
    void TBTray_ButtonClick(int button);
    void cmdRemove_Click();
    void cmdStart_Click();
    void cmdRefresh_Click();
    void LoadFunctionList();
    void SaveFunctionList();
    // PreviewChain and its repaint; the batch run calls it at its end to put the chain back.
    void PreviewChain();

    // How a stored step runs on this window: pending events (the list shows the basket
    // before they run), Swap RGB's check boxes, the live preview box's size.
    StepHooks stepHooks();

    FunctionDrag drag;

private:
    std::optional<int32_t> selectedNode() const;
    int32_t selectedEntry() const;
    void runOperation(BasketFollowUp (FunctionBasket::*operation)());
    void paint(Repaint repaint);
    void takePanelAgain();
    // Shows the entries in the list when they differ from it (then with the basket's
    // selection); true when the list changed.
    bool showEntries();
    void showSelection();

    Step2Page& page_;
    Step2Controller& step2_;
    WorkbenchState& state_;
    Services services_;
    CommonDialog& CD_;
    FunctionBasket basket_;
};

} // namespace tl
