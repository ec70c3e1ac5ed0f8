#pragma once
// Files the workbench tests make in their temporary folders: pictures written through Qt, a
// GIF and plain bytes written by hand.
#include "tests/engine/image_io/temp_dir.h"
#include "tests/platform_qt/picture_fixtures.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tl::test {

inline bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(f.flush());
}
inline bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return writeFile(path, std::string(bytes.begin(), bytes.end()));
}

inline std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A w x h picture in the given Qt format ("PNG", "JPG", "BMP"): red left of the middle, blue
// from there on.
inline bool writePicture(const std::string& path, int w, int h, const char* format) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return img.save(QString::fromStdString(path), format);
}

// A w x h GIF with the colour table {red, blue}; its pixel (x, y) takes `index(x, y)` (0 or 1).
// Every pixel is coded after a clear code, so all codes stay 3 bits wide.
template <class Index> std::vector<uint8_t> gifBytes(int w, int h, Index index) {
    Bytes g;
    g.raw({'G', 'I', 'F', '8', '9', 'a'}).u16(unsigned(w)).u16(unsigned(h)).raw({0x80, 0, 0});
    g.raw({255, 0, 0, 0, 0, 255});
    g.raw({0x2C}).u16(0).u16(0).u16(unsigned(w)).u16(unsigned(h)).raw({0, 2});
    std::vector<uint8_t> data;
    uint32_t acc = 0;
    int bits = 0;
    auto code = [&](unsigned c) {
        acc |= c << bits;
        bits += 3;
        while (bits >= 8) {
            data.push_back(uint8_t(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            code(4);
            code(index(x, y) ? 1u : 0u);
        }
    code(5);
    if (bits > 0) data.push_back(uint8_t(acc & 0xFF));
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = std::min<size_t>(255, data.size() - at);
        g.u8(unsigned(n));
        g.b.insert(g.b.end(), data.begin() + std::ptrdiff_t(at),
                   data.begin() + std::ptrdiff_t(at + n));
    }
    g.raw({0, 0x3B});
    return g.b;
}

} // namespace tl::test
