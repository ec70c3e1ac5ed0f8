/*
 * Rows live in a vector, row r at index r - 1.
 */
#include "workbench/steps/step_table.h"

#include <utility>

namespace tl {

std::optional<int16_t> StepTable::Append(FunctionStep step) {
    if (RowCount() >= kMaxRows) return std::nullopt;
    rows_.push_back(std::move(step));
    // The size after the push, so the first row is 1.
    return int16_t(rows_.size());
}

const FunctionStep* StepTable::Row(int32_t r) const {
    if (r < 1 || r > RowCount()) return nullptr;
    return &rows_[size_t(r - 1)];
}

} // namespace tl
