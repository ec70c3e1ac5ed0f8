#pragma once
// Where the decoder program is: beside the running executable (an installed program), else where
// the build put it, so the application, the tests, the benchmarks and the fuzzers all find it
// without any set-up.
#include <string>

namespace tl {

// The decoder program's path; empty when it is in neither place.
const std::string& DecoderProgramPath();

// The program's file name.
constexpr const char* kDecoderProgramName = "tessaloom_decoder";

} // namespace tl
