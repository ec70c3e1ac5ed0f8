/*
 * Small helpers for splitting text, naming temporary paths, fitting a size into a box and testing
 * a path; none keeps state between calls.
 */
#include "engine/image_io/file_helpers.h"

#include "engine/image_io/temp_folder.h"
#include "platform/core/numeric.h"

#include <filesystem>
#include <system_error>

namespace tl {

std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter) {
    std::vector<std::string> pieces;
    // Without this return, find with an empty delimiter would match at the same place forever;
    // otherwise "a,,b" split on "," gives "a", "", "b".
    if (delimiter.empty()) return {text};
    size_t start = 0;
    for (size_t p = text.find(delimiter); p != std::string::npos; p = text.find(delimiter, start)) {
        pieces.push_back(text.substr(start, p - start));
        start = p + delimiter.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string GetTempDir() {
    std::error_code ec;
    std::string dir = std::filesystem::temp_directory_path(ec).string();
    // Falls back to /tmp when the library reports an error or gives no folder.
    if (ec || dir.empty()) dir = "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
}

std::string StripNull(const std::string& text) {
    const size_t p = text.find('\0');
    return p == std::string::npos ? text : text.substr(0, p);
}

std::string GetSaveTempFile() {
    const std::string dir = PrivateTempFolder();
    return dir.empty() ? std::string() : dir + "t65s8s98";
}

void FitInside(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight,
               int32_t& fittedWidth, int32_t& fittedHeight) {
    if (width <= 0 || height <= 0) { // no ratio to keep
        fittedWidth = 0;
        fittedHeight = 0;
        return;
    }
    // A picture already inside the box keeps its size: fitting only shrinks.
    if (width <= boxWidth && height <= boxHeight) {
        fittedWidth = width;
        fittedHeight = height;
        return;
    }
    const double rW = double(boxWidth) / double(width);
    const double rH = double(toSingle(double(boxHeight) / double(height)));
    // The smaller ratio wins so both sides fit: 400 x 200 into 100 x 100 gives rW 0.25 and rH 0.5,
    // so 100 x 50.
    if (rW < rH) {
        fittedWidth = boxWidth;
        fittedHeight = toInt32(rW * double(height)).value_or(0);
    } else {
        fittedHeight = boxHeight;
        fittedWidth = toInt32(rH * double(width)).value_or(0);
    }
}

bool FileExists(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // symlink_status does not follow a link, so a dangling link still counts as present; an error
    // gives false.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec)) && !ec;
}

} // namespace tl
