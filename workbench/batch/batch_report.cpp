/*
 * Builds each line of the batch report as one string, each beginning with the CR LF that ends the
 * line before it, so the window only appends them in order.
 */
#include "workbench/batch/batch_report.h"

namespace tl::batch_report {

namespace {

// The parts are copied into the result, so they need only outlive the call.
std::string join(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (std::string_view p : parts) s += p;
    return s;
}

} // namespace

// This text alone ends with a line break and has none in front, because it replaces the whole
// report.
std::string HeaderText(const Header& h) {
    const std::string files = std::to_string(h.files);
    const std::string functions = std::to_string(h.functions);
    return join({" Please Wait... Batch Image Processing in Progress!",
                 kNewLine,
                 kNewLine,
                 "Total Number of files to be Processed: ",
                 files,
                 kNewLine,
                 "Total Number of functions to be Applied: ",
                 functions,
                 kNewLine,
                 "Destination Folder: ",
                 h.destination,
                 kNewLine,
                 "Format Selected to save the processed images: '",
                 h.formatText,
                 "'",
                 kNewLine,
                 "Generic Name for the processed image: '",
                 h.genericName,
                 "'",
                 kNewLine});
}

std::string ProcessingLine(std::string_view fileName) {
    // The two breaks leave a blank line between this picture's lines and the previous picture's.
    return join({kNewLine, kNewLine, " Processing ", fileName});
}

// The library's message is shown unchanged after the fixed text.
std::string DamagedLine(std::string_view libraryMessage) {
    return join(
        {kNewLine, " The file is damaged, the picture may be incomplete: ", libraryMessage});
}

std::string AppliedLine(std::string_view stepName) {
    return join({kNewLine, " Applied ", stepName});
}

std::string NotAppliedLine(std::string_view stepName, std::string_view reason) {
    return join({kNewLine, " ", stepName, " could not be applied: ", reason});
}

std::string SavedLine(std::string_view outputName) {
    return join({kNewLine, " Processed Image Saved as ", outputName});
}

std::string ExistsLine(std::string_view outputName) {
    return join({kNewLine, " Not saved, the file exists: ", outputName});
}

std::string SaveFailedLine(std::string_view outputName, std::string_view reason) {
    return join({kNewLine, " Could not save ", outputName, ": ", reason});
}

// It opens with two breaks like ProcessingLine, because it stands where that line would have
// stood.
std::string ReadFailedLine(std::string_view fileName, std::string_view reason) {
    return join({kNewLine, kNewLine, " Could not read ", fileName, ": ", reason});
}

// The reason is appended as given, after the file name and a colon.
std::string ProcessFailedLine(std::string_view fileName, std::string_view reason) {
    return join({kNewLine, kNewLine, " Could not process ", fileName, ": ", reason});
}

std::string CompletedLine() {
    return join({kNewLine, kNewLine, " Processing Completed!"});
}

// StoppedLine(3, 10) ends the report with " Processing Stopped! 3 of 10 file(s) processed." after
// a blank line.
std::string StoppedLine(int32_t done, int32_t total) {
    return join({kNewLine, kNewLine, " Processing Stopped! ", std::to_string(done), " of ",
                 std::to_string(total), " file(s) processed."});
}

// The folder is shown in full so that the output can still be found by hand.
std::string FolderNotShownLine(std::string_view destination) {
    return join({kNewLine, kNewLine,
                 " The destination folder could not be shown. It is at: ", destination});
}

} // namespace tl::batch_report
