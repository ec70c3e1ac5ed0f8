#pragma once
// A DNG file written by hand: a TIFF of one 16-bit Bayer plane (red, green / green, blue) with
// the tags LibRaw needs to develop it: the pattern, the DNG version, a colour matrix (XYZ to the
// camera's primaries: sRGB's, so the camera sees in sRGB) and the white balance it was shot
// with.
#include "image_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace tl::test {

// The camera's red, green and blue at (x, y), 0 to 1, before the white balance the file states
// (as shot: a neutral of 0.5, 1, 0.8, so red reads half as bright as it is, blue 0.8).
struct CameraLight {
    double r, g, b;
};

inline Bytes dngFile(int w, int h, const std::function<CameraLight(int, int)>& scene,
                     uint16_t orientation = 1) {
    struct Entry {
        uint16_t tag, type;
        uint32_t count;
        Bytes value;
    };
    auto shorts = [](std::vector<uint32_t> v) {
        Bytes b;
        for (uint32_t x : v) put16le(b, x);
        return b;
    };
    auto longs = [](std::vector<uint32_t> v) {
        Bytes b;
        for (uint32_t x : v) put32le(b, x);
        return b;
    };
    auto text = [](const char* s) { return Bytes(s, s + std::strlen(s) + 1); };
    Bytes pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const CameraLight c = scene(x, y);
            const double v =
                y % 2 == 0 ? (x % 2 == 0 ? c.r * 0.5 : c.g) : (x % 2 == 0 ? c.g : c.b * 0.8);
            put16le(pixels, uint32_t(std::lrint(std::clamp(v, 0.0, 1.0) * 65535)));
        }
    // sRGB's XYZ to linear RGB, in ten-thousandths.
    const int matrix[9] = {32406, -15372, -4986, -9689, 18758, 415, 557, -2040, 10570};
    Bytes colour;
    for (int m : matrix) {
        put32le(colour, uint32_t(m));
        put32le(colour, 10000);
    }
    std::vector<Entry> ifd = {
        {254, 4, 1, longs({0})},
        {256, 4, 1, longs({uint32_t(w)})},
        {257, 4, 1, longs({uint32_t(h)})},
        {258, 3, 1, shorts({16})},
        {259, 3, 1, shorts({1})},
        {262, 3, 1, shorts({32803})}, // colour filter array
        {271, 2, 10, text("Tessaloom")},
        {272, 2, 5, text("Test")},
        {273, 4, 1, longs({0})}, // the pixels' place, set below
        {274, 3, 1, shorts({orientation})},
        {277, 3, 1, shorts({1})},
        {278, 4, 1, longs({uint32_t(h)})},
        {279, 4, 1, longs({uint32_t(pixels.size())})},
        {284, 3, 1, shorts({1})},
        {33421, 3, 2, shorts({2, 2})},
        {33422, 1, 4, Bytes{0, 1, 1, 2}},
        {50706, 1, 4, Bytes{1, 4, 0, 0}},
        {50707, 1, 4, Bytes{1, 1, 0, 0}},
        {50708, 2, 15, text("Tessaloom Test")},
        {50714, 4, 1, longs({0})},
        {50717, 4, 1, longs({65535})},
        {50721, 10, 9, colour},
        {50728, 5, 3, longs({1, 2, 1, 1, 4, 5})}, // as shot: 0.5, 1, 0.8
        {50778, 3, 1, shorts({21})},              // D65
    };
    const uint32_t ifdEnd = 8 + 2 + 12 * uint32_t(ifd.size()) + 4;
    uint32_t extra = ifdEnd;
    for (const Entry& e : ifd)
        if (e.value.size() > 4) extra += uint32_t(e.value.size() + (e.value.size() & 1));
    ifd[8].value = longs({extra}); // the pixels follow everything else
    Bytes b{'I', 'I', 42, 0};
    put32le(b, 8);
    put16le(b, uint32_t(ifd.size()));
    Bytes tail;
    for (const Entry& e : ifd) {
        put16le(b, e.tag);
        put16le(b, e.type);
        put32le(b, e.count);
        if (e.value.size() <= 4) {
            Bytes v = e.value;
            v.resize(4, 0);
            b.insert(b.end(), v.begin(), v.end());
        } else {
            put32le(b, ifdEnd + uint32_t(tail.size()));
            tail.insert(tail.end(), e.value.begin(), e.value.end());
            if (e.value.size() & 1) tail.push_back(0);
        }
    }
    put32le(b, 0);
    b.insert(b.end(), tail.begin(), tail.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// A scene of two patches, a red one left and a blue one right, with a gentle slope down: far
// from grey on average, so the camera's white balance and one worked out from the picture give
// different colours.
inline CameraLight twoPatches(int x, int y) {
    const double s = 1.0 - 0.01 * y;
    return x < 16 ? CameraLight{0.6 * s, 0.25 * s, 0.1 * s}
                  : CameraLight{0.1 * s, 0.3 * s, 0.5 * s};
}

} // namespace tl::test
