/*
 * Keeps the function basket as two lists: a row table holding each recorded step, and the ordered
 * entries that name those rows by number. Add records the current function as a step, appends it
 * as a row, brings the engine input up to the chain's result and only then adds its entry.
 * Removing and moving touch only the entries, while Clear and Replace empty both lists. Each edit
 * of the entries calls changed(), which flags a running walk to start again. Steps() copies the
 * steps in entry order.
 */
#include "workbench/steps/function_basket.h"

#include "workbench/catalogue/function_id.h"
#include "workbench/catalogue/function_tree.h"
#include "workbench/steps/step_dispatcher.h"

#include <utility>

namespace tl {

// A missing index, an index treeNode does not resolve, or a group node gives none, so only a
// function node's text comes back.
std::optional<std::string_view> AddableNodeText(std::optional<int32_t> selectedNodeIndex) {
    if (!selectedNodeIndex) return std::nullopt;
    const catalogue::TreeNode* node = catalogue::treeNode(*selectedNodeIndex);
    if (!node || node->isGroup()) return std::nullopt;
    return node->text;
}

AddResult FunctionBasket::Add(WorkbenchState& state, std::optional<int32_t> selectedNodeIndex,
                              const catalogue::SwapFlags& swapBoxes) {
    const auto text = AddableNodeText(selectedNodeIndex);
    // Both of these refusals return an empty AddResult, not added and with no message, so the
    // window says nothing.
    if (!text || ltray_.RowCount() >= StepTable::kMaxRows) return {};
    const cBitFilter& engine = state.picture.cFilter;
    // The check uses the engine's current size, the chain so far, not the unprocessed picture; a
    // refused Resize to 0 pixels gives "<text> cannot be added: <reason>."
    if (const auto refusal = StepRefusal(state.params.CurrentFunctionId, state.params,
                                         engine.BitsWidth(), engine.BitsHeight()))
        return {false, UserMessage{std::string(*text) + " cannot be added: " + *refusal + ".",
                                   "Tessaloom", MessageIcon::Information}};
    // The row count was checked above, so Append yields a row number here.
    const auto row =
        ltray_.Append(RecordStep(std::string(*text), state.params, state.pick, swapBoxes));
    if (!state.BatchRunning) {
        const int32_t id = ltray_.Row(*row)->FunctionId;
        if (id == catalogue::kResizeId || id == catalogue::kRotateIntelligentlyId) {
            // Their previews are not their results (Resize shows the picture as it is, the
            // rotation keeps the canvas): the step itself runs on the engine input, the chain
            // so far, as a replay would run it. The fields keep the panel's values.
            const ParameterFields fields = state.params;
            const PickFields pick = state.pick;
            // ApplyFunction runs LoadStep, which turns the pick pixels into fractions of the
            // picture and may rewrite Params; the copies put back below keep the panel as it was
            // shown.
            ApplyFunction(state, *ltray_.Row(*row), BatchMode::Off, StepHooks{});
            state.params = fields;
            state.pick = pick;
        } else {
            // For every other function the preview already is the result, so the engine takes a
            // copy of PreviewBits as the next step's input.
            state.picture.cFilter.setBits(state.picture.PreviewBits);
        }
    }
    // The entry names the new row; the selection is left as it was.
    entries_.push_back({std::string(*text), *row});
    changed();
    return {true, std::nullopt};
}

BasketFollowUp FunctionBasket::RemoveSelected() {
    if (selected_ < 0) return BasketFollowUp::Nothing;
    // Only the entry goes: its row stays in ltray_, unread, until the next Clear or Replace.
    entries_.erase(entries_.begin() + selected_);
    selected_ = -1;
    changed();
    return entries_.empty() ? BasketFollowUp::ShowUnprocessed : BasketFollowUp::PreviewChain;
}

BasketFollowUp FunctionBasket::Clear() {
    if (entries_.empty()) return BasketFollowUp::Nothing;
    entries_.clear();
    ltray_.Clear();
    selected_ = -1;
    changed();
    return BasketFollowUp::ShowUnprocessed;
}

BasketFollowUp FunctionBasket::MoveUp() {
    if (selected_ < 1) return BasketFollowUp::Nothing;
    return move(selected_ - 1);
}

BasketFollowUp FunctionBasket::MoveDown() {
    // With 3 entries, selected_ 2 is the last, so nothing moves.
    if (selected_ < 0 || selected_ >= Count() - 1) return BasketFollowUp::Nothing;
    return move(selected_ + 1);
}

BasketFollowUp FunctionBasket::move(int32_t to) {
    // Text and row number travel together, so each step follows its text.
    std::swap(entries_[size_t(selected_)], entries_[size_t(to)]);
    selected_ = to;
    changed();
    return BasketFollowUp::PreviewChain;
}

std::optional<BasketFollowUp> FunctionBasket::Replace(std::vector<FunctionStep> steps) {
    // Checked before anything changes, so an overlong list leaves the basket as it was.
    if (steps.size() > size_t(StepTable::kMaxRows)) return std::nullopt;
    const BasketFollowUp followUp =
        entries_.empty() ? BasketFollowUp::Nothing : BasketFollowUp::ShowUnprocessed;
    // Rows no entry names are never read again, so they go as well.
    ltray_.Clear();
    entries_.clear();
    selected_ = -1;
    for (FunctionStep& step : steps) {
        std::string text = step.name;
        // The table was just cleared and holds at most kMaxRows steps, so Append numbers the rows
        // 1 to n and never refuses.
        entries_.push_back({std::move(text), *ltray_.Append(std::move(step))});
    }
    changed();
    return followUp;
}

void FunctionBasket::Select(int32_t index) {
    // With 3 entries, Select(3) or Select(-5) leaves no selection.
    selected_ = index >= 0 && index < Count() ? index : -1;
}

std::vector<FunctionStep> FunctionBasket::Steps() const {
    std::vector<FunctionStep> steps;
    steps.reserve(entries_.size());
    for (const BasketEntry& entry : entries_) {
        const FunctionStep* row = ltray_.Row(entry.row);
        // An entry whose row the table does not hold is left out.
        if (!row) continue;
        steps.push_back(*row);
        // The entry's text replaces the name stored in the row.
        steps.back().name = entry.text;
    }
    return steps;
}

void FunctionBasket::changed() {
    // Only records a change for a walk in progress; with none running it has no effect.
    if (walking_) walkAgain_ = true;
}

} // namespace tl
