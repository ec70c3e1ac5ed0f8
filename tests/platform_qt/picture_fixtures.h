#pragma once
// Picture files made byte by byte by the tests: a little-endian byte writer and two small
// metafiles of known content.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace tl::test {

struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(unsigned v) {
        b.push_back(uint8_t(v));
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& raw(std::initializer_list<uint8_t> v) {
        b.insert(b.end(), v);
        return *this;
    }
};

// A w x h pixel placeable WMF (96 units an inch) with a red rectangle over its left half, drawn
// with the null pen; `extra` records come before the end record.
inline std::vector<uint8_t> redHalfWmf(uint16_t width = 40, uint16_t height = 20,
                                       const std::vector<uint8_t>& extra = {}) {
    const uint16_t head[10] = {0xCDD7, 0x9AC6, 0, 0, 0, width, height, 96, 0, 0};
    uint16_t sum = 0;
    Bytes w;
    for (uint16_t v : head) {
        sum ^= v;
        w.u16(v);
    }
    w.u16(sum);
    Bytes r;
    r.u32(5).u16(0x020B).u16(0).u16(0);                            // window origin
    r.u32(5).u16(0x020C).u16(height).u16(width);                   // window extent
    r.u32(7).u16(0x02FC).u16(0).u32(0x0000FF).u16(0);              // solid red brush
    r.u32(4).u16(0x012D).u16(0);                                   // select it
    r.u32(8).u16(0x02FA).u16(5).u16(0).u16(0).u32(0);              // null pen
    r.u32(4).u16(0x012D).u16(1);                                   // select it
    r.u32(7).u16(0x041B).u16(height).u16(width / 2).u16(0).u16(0); // bottom, right, top, left
    r.b.insert(r.b.end(), extra.begin(), extra.end());
    r.u32(3).u16(0x0000); // end
    w.u16(1).u16(9).u16(0x300).u32(uint32_t((18 + r.b.size()) / 2)).u16(2).u32(8).u16(0);
    w.b.insert(w.b.end(), r.b.begin(), r.b.end());
    return w.b;
}

// A 40 x 20 pixel EMF (frame 1058 x 529 hundredths of a millimetre) with a green square over
// its left half; `extra` SaveDC records come before the end.
inline std::vector<uint8_t> greenHalfEmf(size_t extra = 0) {
    Bytes e;
    auto rec = [&](uint32_t type, std::initializer_list<uint32_t> p) {
        e.u32(type).u32(uint32_t(8 + 4 * p.size()));
        for (uint32_t v : p) e.u32(v);
    };
    rec(1, {0, 0, 39, 19, 0, 0, 1058, 529, 0x464D4520u, 0x10000, 0,
            5, 2, 0,  0,  0, 0, 1024, 768, 270,         203});
    rec(39, {1, 0, 0x00FF00, 0}); // solid green brush
    rec(37, {1});
    rec(37, {0x80000008u}); // the stock null pen
    rec(43, {0, 0, 20, 20});
    for (size_t i = 0; i < extra; ++i) rec(33, {});
    rec(14, {0, 16, 20});
    const uint32_t total = uint32_t(e.b.size());
    std::memcpy(&e.b[48], &total, 4);
    return e.b;
}

} // namespace tl::test
