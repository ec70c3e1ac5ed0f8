#pragma once
// Which library reads a file, chosen by its extension.
#include <FreeImage.h>

#include <string>
#include <string_view>

namespace tl {

enum class Reader {
    FreeImage, // FreeImage's reader for the route's format
    DevIL,     // DevIL, which picks its reader by extension or content
    Jng,       // FreeImage, with the format it detects in the file
};

struct ImageRoute {
    std::string_view extension;
    Reader reader;
    FREE_IMAGE_FORMAT format; // for the FreeImage rows
    int flags;
};

// The route of an extension (compared in lower case); null when no reader takes it.
const ImageRoute* FindImageRoute(const std::string& extension);

} // namespace tl
