/*
 * Lowers a path's extension and tests lower-case extensions against the lists by exact comparison.
 */
#include "workbench/basket/image_extensions.h"

#include "platform/qt/fso.h"

#include <algorithm>

namespace tl {

std::string LowerExtension(const std::string& path) {
    std::string ext = FSO().GetExtensionName(path);
    // Only ASCII A to Z change, with no locale involved.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext;
}

bool IsAcceptedExtension(std::string_view lowerExtension) {
    // This is a linear search of the 93 entries, and the argument must already be lower case.
    return std::find(kAcceptedExtensions.begin(), kAcceptedExtensions.end(), lowerExtension) !=
           kAcceptedExtensions.end();
}

bool IsPictureLoaderExtension(std::string_view lowerExtension) {
    return lowerExtension == "gif" || lowerExtension == "wmf" || lowerExtension == "emf" ||
           lowerExtension == "dib";
}

} // namespace tl
