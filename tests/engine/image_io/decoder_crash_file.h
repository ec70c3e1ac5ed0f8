#pragma once
// A file that ends the decoder program that reads it, for the tests of the loader and of the
// batch run: a 4 x 4 indexed Photoshop file that claims ZIP compression, which DevIL's PSD
// reader does not know, so it reads through a null pointer (found by fuzzing DevIL's road as an
// "act" file).
#include <cstdint>
#include <vector>

namespace tl::test {

inline std::vector<uint8_t> psdZipIndexed() {
    std::vector<uint8_t> b{'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    const auto big = [&b](uint32_t v, int bytes) {
        for (int k = bytes - 1; k >= 0; --k) b.push_back(uint8_t(v >> (8 * k)));
    };
    big(1, 2);   // channels
    big(4, 4);   // height
    big(4, 4);   // width
    big(8, 2);   // bits
    big(2, 2);   // indexed
    big(768, 4); // the palette's length
    b.resize(b.size() + 768, 0);
    big(0, 4); // no resources
    big(0, 4); // no layers
    big(2, 2); // ZIP
    b.push_back(0);
    return b;
}

} // namespace tl::test
