#pragma once
// The lines of the batch report, exactly as the report shows them: CR LF between lines, the
// header written once at the start, then lines for each picture added at the report's end.
#include <cstdint>
#include <string>
#include <string_view>

namespace tl::batch_report {

inline constexpr std::string_view kNewLine = "\r\n";

struct Header {
    int32_t files = 0;
    int32_t functions = 0;
    std::string destination; // ends in "/"
    std::string formatText;  // the format list's selected entry
    std::string genericName; // as typed
};

// Lines 1 to 6: the text that replaces the whole report at the start.
std::string HeaderText(const Header& h);
// Line 7: a picture read, by its file name (no folder).
std::string ProcessingLine(std::string_view fileName);
// After line 7 when the library read only part of the file and filled in the rest: its message.
std::string DamagedLine(std::string_view libraryMessage);
// Line 8: a step applied, by the name the function basket shows.
std::string AppliedLine(std::string_view stepName);
// In place of line 8 for a step that could not be applied (the picture went on without it).
std::string NotAppliedLine(std::string_view stepName, std::string_view reason);
// Line 9: the picture written as genericName & position & "." & extension.
std::string SavedLine(std::string_view outputName);
// In place of line 9 when the output file exists and overwriting is off: nothing was written.
std::string ExistsLine(std::string_view outputName);
// In place of line 9 when the save failed: nothing was written, and why.
std::string SaveFailedLine(std::string_view outputName, std::string_view reason);
// In place of lines 7 to 9 for a picture that could not be read: no step ran, nothing saved.
std::string ReadFailedLine(std::string_view fileName, std::string_view reason);
// In place of lines 7 to 9 for a picture whose processing failed: nothing saved.
std::string ProcessFailedLine(std::string_view fileName, std::string_view reason);
// Line 10, after the last picture.
std::string CompletedLine();
// In place of line 10 after a Stop: how many of the run's pictures were taken.
std::string StoppedLine(int32_t done, int32_t total);
// After line 10 when the destination folder was to be shown and nothing could show it.
std::string FolderNotShownLine(std::string_view destination);

} // namespace tl::batch_report
