#pragma once
// Function list files (".kfl"): the function basket's steps in the order shown, one 124-byte
// `FunctionListRecord` a step, with no header and no trailer. Little-endian throughout:
//
//   offset width  field
//        0    30  Name     text: the step's name
//       30    30  IdText   text: the FunctionId in decimal digits
//       60     4  P1..P3   32-bit: Params(0..2)
//       72     4  P4, P5   32-bit: Colours(0..1), 0x00BBGGRR (Swap RGB: its flags, function_step.h)
//       80     2  P6       16-bit: OptionFlag, -1 True, 0 False
//       82    30  P7       text: Pattern
//      112     4  P8, P9   single: PickPixelX, PickPixelY
//      120     4  Index    32-bit: the record's number from 1 (never read)
//
// Text fields are left-aligned, filled with blanks and cut at their width; their bytes are
// written as they are and read up to a zero byte.
//
// The window shows the dialogs (open: "Functions List(*.kfl)", save: "Function List(*.kfl)",
// each as the one filter); these operations take the chosen path, change the basket and return
// the message to show and what to paint.
#include "workbench/state/workbench_state.h"
#include "workbench/steps/chain_preview.h"
#include "workbench/steps/function_basket.h"
#include "workbench/user_message.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tl {

inline constexpr std::size_t kFunctionListRecordBytes = 124;
// The dialogs' filters, in the common dialog's "Description|pattern" form, and the extension of
// every list (in any letter case).
inline constexpr const char* kFunctionListOpenFilter = "Functions List(*.kfl)|*.kfl";
inline constexpr const char* kFunctionListSaveFilter = "Function List(*.kfl)|*.kfl";
inline constexpr const char* kFunctionListExtension = "kfl";

// The file's bytes for these steps, in order.
std::vector<uint8_t> EncodeFunctionList(const std::vector<FunctionStep>& steps);

// The steps of a list file's bytes, read as workbench/list_records.h says: records = length /
// 124 rounded half to even, a partial last record read with zero past the end of the file and
// checked like any other. Names and style names end at a NUL byte and lose the blanks at both
// of their ends; the option is true for any P6 but 0. None for a file that is not a function
// list: an IdText that is not a FunctionId (0 to 70 in decimal digits, blanks around it), a
// pick point that is not a finite number, or more records than the step table holds.
std::optional<std::vector<FunctionStep>> DecodeFunctionList(const std::vector<uint8_t>& bytes);

// `SaveFunctionList`: writes the basket to the path the save dialog gave (which asked before an
// existing file and added the extension), replacing the file atomically. Nothing for an empty
// basket (the window shows no dialog then either); a failed write is reported and leaves the old
// file as it was.
std::optional<UserMessage> SaveFunctionList(const FunctionBasket& basket, const std::string& path);

struct FunctionListLoad {
    std::optional<UserMessage> message;
    Repaint repaint = Repaint::None;
};

// `LoadFunctionList`: replaces the basket with the steps of the chosen file and shows their
// chain (ShowChainResult). A name whose extension is not "kfl" (in any letter case), a file
// that cannot be read and a file that is not a function list are refused with "This is  not a
// valid Function List!" and leave the basket as it was. A name with no file behind it counts as
// an empty list. The parameter panel, the tree and the current function are left as they are.
FunctionListLoad LoadFunctionList(WorkbenchState& state, FunctionBasket& basket,
                                  const std::string& path, const StepHooks& hooks);

} // namespace tl
