#pragma once
// The function basket without its widgets: the visible list `LSelectedFunctions` (one entry
// per step, each naming its row of the step table `Ltray`) and the table itself. The basket is
// the entries from top to bottom; removing or moving an entry removes or moves its step, while
// the rows stay as they were appended until the basket is cleared.
//
// Each operation tells the window what follows (BasketFollowUp); workbench/steps/chain_preview.h
// carries it out and says what to paint.
#include "workbench/state/workbench_state.h"
#include "workbench/steps/step_table.h"
#include "workbench/user_message.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tl {

class ChainWalk;

// One entry of `LSelectedFunctions`: the text shown and, as its item data, its row in `Ltray`.
struct BasketEntry {
    std::string text;
    int16_t row = 0;
    friend bool operator==(const BasketEntry&, const BasketEntry&) = default;
};

enum class BasketFollowUp {
    Nothing,
    // The engine input goes back to the unprocessed picture and the live preview is repainted
    // with code -1 (ResetToUnprocessed).
    ShowUnprocessed,
    PreviewChain,
};

// The text of the tree node Add can add: a function node; none for a group node or no node.
std::optional<std::string_view> AddableNodeText(std::optional<int32_t> selectedNodeIndex);

// What Add did. A step whose values cannot work on the chain's picture is refused with a
// message; the other refusals (no function node, a full `Ltray`) need no word.
struct AddResult {
    bool added = false;
    std::optional<UserMessage> message;
    explicit operator bool() const { return added; }
};

class FunctionBasket {
public:
    // `CmdAdd_Click`, after the window has run the current function's preview, so the fields
    // hold the panel as shown. With a function node selected: a step of the node's text,
    // CurrentFunctionId and the fields is appended to `Ltray`, an entry naming its row to the
    // list, and the engine input becomes the chain's result with the new step: a copy of
    // PreviewBits, or for Resize and Rotate Intelligently, whose previews are not their
    // results, the step applied to the engine input (PreviewBits then holds that result too).
    // While a batch runs the engine is left alone: the batch puts the chain back at its end.
    // The selection stays. Not added, with nothing changed, without a function node, when
    // `Ltray` is full, or when the step could not be applied to the engine input (a Resize to
    // 0 pixels, say: StepRefusal), which the message says.
    AddResult Add(WorkbenchState& state, std::optional<int32_t> selectedNodeIndex,
                  const catalogue::SwapFlags& swapBoxes);

    // Toolbar button 2, "Remove Function": the selected entry goes (no entry is selected
    // afterwards); ShowUnprocessed when the basket is then empty, else PreviewChain. Nothing
    // without a selection.
    BasketFollowUp RemoveSelected();
    // Toolbar button 3, "Start Over": with at least one entry, both lists are emptied and
    // ShowUnprocessed follows; nothing on an empty basket.
    BasketFollowUp Clear();
    // Toolbar buttons 7 and 8: the selected entry changes places with its neighbour, keeps its
    // row and stays selected; PreviewChain follows. Nothing without a selection, for the first
    // entry (up) or for the last (down).
    BasketFollowUp MoveUp();
    BasketFollowUp MoveDown();

    // The function list loader: both lists hold exactly `steps` (rows from 1) and no entry is
    // selected. What follows is ShowUnprocessed when the basket had entries before, as after
    // "Start Over"; the loader then shows the chain when `steps` is not empty. None, with
    // nothing changed, for more steps than `Ltray` holds.
    std::optional<BasketFollowUp> Replace(std::vector<FunctionStep> steps);

    // The list's selection: an entry position, or -1. A position outside the list selects none.
    void Select(int32_t index);
    int32_t Selected() const { return selected_; }

    const std::vector<BasketEntry>& Entries() const { return entries_; }
    const StepTable& Ltray() const { return ltray_; }
    int32_t Count() const { return int32_t(entries_.size()); }
    bool Empty() const { return entries_.empty(); }

    // Reading the basket (the chain replays, the batch run, the list writer): entry k's step,
    // through the row its item data names, for k from the top; the name is the entry's text.
    // A copy, taken once: changes made while a walk runs do not reach it.
    std::vector<FunctionStep> Steps() const;

private:
    friend class ChainWalk;
    BasketFollowUp move(int32_t to);
    void changed();

    StepTable ltray_;
    std::vector<BasketEntry> entries_;
    int32_t selected_ = -1;
    // A chain walk is running (pending events run inside each of its steps), and the basket
    // changed, or a walk was asked for, since it began: it starts again when its step ends.
    bool walking_ = false;
    bool walkAgain_ = false;
};

} // namespace tl
