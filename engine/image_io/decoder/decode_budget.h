#pragma once
// What one file's decode may take: processor time and memory, set by the program on the child
// that decodes it from what the file's header says, before any library reads the file. A child
// over its budget is ended and its load fails with a reason that names the budget.
//
// The rule the budgets keep: no file under 1 MB takes more than 1 s or 256 MB, unless what its
// header declares (bounded by what its data can make) really needs more; a file whose picture
// is not known from its header is given a budget by its size alone.
#include "engine/image_io/decoder/address_sanitizer.h"
#include "engine/image_io/readers/reader_contract.h"

#include <cstdint>
#include <string>

namespace tl {

// How many times slower the build decodes than a plain one (the sanitized build's); every budget
// of time is that many times longer.
#ifdef TL_ADDRESS_SANITIZER
constexpr uint32_t kBudgetSlowdown = 5;
#else
constexpr uint32_t kBudgetSlowdown = 1;
#endif

struct DecodeBudget {
    uint64_t memoryBytes = 0; // beyond what the decoder held before the file
    uint32_t cpuSeconds = 0;
    bool operator==(const DecodeBudget&) const = default;
};

// Before the header is checked: what reading a header may take.
DecodeBudget HeaderBudget();
// Once the header is checked.
DecodeBudget BudgetFor(const HeaderBound& bound);

// The reasons of a child ended over its budget.
std::string OverTimeReason(const DecodeBudget& budget);
std::string OverMemoryReason(const DecodeBudget& budget);

} // namespace tl
