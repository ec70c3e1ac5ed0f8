#pragma once
// The step table `Ltray`: every FunctionStep appended since the last clear, numbered from 1 in
// the order of appending. Rows are never changed or reordered; which rows make up the basket,
// and in which order, is the function basket's list. Row numbers are 16-bit, so the table
// holds at most 32,767 rows between two clears.
#include "workbench/steps/function_step.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tl {

class StepTable {
public:
    static constexpr int32_t kMaxRows = 32767;

    // The new row's number; none when the table is full (nothing is appended then).
    std::optional<int16_t> Append(FunctionStep step);
    // Row r, or nullptr for a number outside 1 to RowCount().
    const FunctionStep* Row(int32_t r) const;
    int32_t RowCount() const { return int32_t(rows_.size()); }
    void Clear() { rows_.clear(); }

private:
    std::vector<FunctionStep> rows_;
};

} // namespace tl
