#pragma once
// The program's folder: the folder of the program file, without a trailing separator (except
// for the root).
#include <string>

namespace tl {

std::string programFolder();

} // namespace tl
