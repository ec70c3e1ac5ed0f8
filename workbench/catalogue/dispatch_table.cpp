/*
 * Instantiates the cBitFilter dispatch here once, for the header's extern declaration.
 */
#include "workbench/catalogue/dispatch_table.h"

#include "engine/bit_filter.h"

namespace tl::catalogue {

template DispatchResult dispatch<cBitFilter>(cBitFilter&, int32_t, const DispatchContext&);

} // namespace tl::catalogue
