#pragma once
// Small string, path and size helpers around image files.
#include <cstdint>
#include <string>
#include <vector>

namespace tl {

// Splits on every occurrence of the delimiter (case-sensitive); empty pieces stay. An empty
// delimiter gives the whole text as its one piece.
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter);

// The system temporary folder, ending with a path separator.
std::string GetTempDir();

// The text before the first character of code 0, or the whole text.
std::string StripNull(const std::string& text);

// The saver's intermediate file, inside the program's private temporary folder; empty when that
// folder cannot be made.
std::string GetSaveTempFile();

// Fits width x height into the box without enlarging; a zero or negative side gives 0 x 0.
void FitInside(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight,
               int32_t& fittedWidth, int32_t& fittedHeight);

// True when anything (a file or a folder) is at the path.
bool FileExists(const std::string& path);

} // namespace tl
