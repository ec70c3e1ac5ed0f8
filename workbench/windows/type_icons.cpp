#include "workbench/windows/type_icons.h"

#include "workbench/basket/image_extensions.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tl {

namespace {

enum class Glyph { Picture, Drawing };

struct Family {
    std::array<std::string_view, 5> members;
    QRgb colour;
    Glyph glyph;
};

// Formats of one origin share a colour; metafiles show a drawing instead of a picture.
constexpr std::array kFamilies{
    Family{{"bmp", "dib", "cur", "rle", "wbmp"}, qRgb(0x1E, 0x64, 0xC8), Glyph::Picture},
    Family{{"jpg", "jpeg", "jng"}, qRgb(0xE0, 0x70, 0x20), Glyph::Picture},
    Family{{"png", "mng"}, qRgb(0x2E, 0x9E, 0x3E), Glyph::Picture},
    Family{{"gif"}, qRgb(0x8E, 0x44, 0xAD), Glyph::Picture},
    Family{{"tif", "tiff"}, qRgb(0x13, 0x8D, 0x90), Glyph::Picture},
    Family{{"wmf", "emf"}, qRgb(0xC0, 0x39, 0x2B), Glyph::Drawing},
    Family{{"pbm", "pgm", "ppm", "pnm"}, qRgb(0x60, 0x70, 0x80), Glyph::Picture},
    Family{{"tga", "targa", "vda", "icb", "vst"}, qRgb(0x9A, 0x63, 0x24), Glyph::Picture},
    Family{{"sgi", "rgb", "rgba", "bw"}, qRgb(0x6D, 0x80, 0x12), Glyph::Picture},
    Family{{"psd", "pdd", "psp"}, qRgb(0x22, 0x35, 0x6E), Glyph::Picture},
    Family{{"iff", "lbm"}, qRgb(0xB8, 0x8E, 0x00), Glyph::Picture},
    Family{{"dds", "wal", "mdl", "lmp"}, qRgb(0x8B, 0x1A, 0x1A), Glyph::Picture},
    Family{{"webp"}, qRgb(0x1B, 0x7F, 0xB5), Glyph::Picture},
    Family{{"heic", "heif", "avif"}, qRgb(0xC2, 0x18, 0x5B), Glyph::Picture},
    Family{{"jp2", "j2k", "j2c", "jpc"}, qRgb(0xA0, 0x52, 0x12), Glyph::Picture},
    Family{{"jxr", "wdp", "hdp"}, qRgb(0x00, 0x6E, 0x5A), Glyph::Picture},
    Family{{"exr", "hdr"}, qRgb(0x4A, 0x4A, 0x4A), Glyph::Picture},
};
constexpr Family kOtherFamily{{}, qRgb(0x5B, 0x4E, 0x8C), Glyph::Picture};

const Family& familyOf(std::string_view ext) {
    for (const Family& f : kFamilies)
        if (std::find(f.members.begin(), f.members.end(), ext) != f.members.end()) return f;
    return kOtherFamily;
}

// Capital letters 3 pixels wide and 5 high: one row a byte, the left pixel in bit 2.
constexpr std::array<std::array<uint8_t, 5>, 26> kLetters{{
    {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6}, {3, 4, 4, 4, 3}, {6, 5, 5, 5, 6}, {7, 4, 6, 4, 7}, // A-E
    {7, 4, 6, 4, 4}, {3, 4, 5, 5, 3}, {5, 5, 7, 5, 5}, {7, 2, 2, 2, 7}, {1, 1, 1, 5, 2}, // F-J
    {5, 5, 6, 5, 5}, {4, 4, 4, 4, 7}, {5, 7, 7, 5, 5}, {6, 5, 5, 5, 5}, {2, 5, 5, 5, 2}, // K-O
    {6, 5, 6, 4, 4}, {2, 5, 5, 6, 3}, {6, 5, 6, 5, 5}, {3, 4, 2, 1, 6}, {7, 2, 2, 2, 2}, // P-T
    {5, 5, 5, 5, 7}, {5, 5, 5, 5, 2}, {5, 5, 7, 7, 5}, {5, 5, 2, 5, 5}, {5, 5, 2, 2, 2}, // U-Y
    {7, 1, 2, 4, 7},                                                                     // Z
}};
// And digits, for the cameras' extensions (cr2, 3fr, k25 ...).
constexpr std::array<std::array<uint8_t, 5>, 10> kDigits{{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {6, 1, 2, 4, 7},
    {6, 1, 2, 1, 6},
    {5, 5, 7, 1, 1}, // 0-4
    {7, 4, 6, 1, 6},
    {3, 4, 7, 5, 7},
    {7, 1, 1, 2, 2},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 6}, // 5-9
}};

constexpr QRgb kOutline = qRgb(0x55, 0x55, 0x55);
constexpr QRgb kPaper = qRgb(0xFF, 0xFF, 0xFF);
constexpr QRgb kFold = qRgb(0xD4, 0xD4, 0xD4);
constexpr QRgb kSun = qRgb(0xF2, 0xC2, 0x1B);

// The label: the extension in capitals, at most four letters (targa shows as TGA).
std::string labelOf(std::string_view ext) {
    std::string label = ext == "targa" ? std::string("tga") : std::string(ext.substr(0, 4));
    for (char& c : label)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return label;
}

class Canvas {
public:
    Canvas() : img_(kTypeIconSize, kTypeIconSize, QImage::Format_ARGB32) { img_.fill(0); }
    void set(int x, int y, QRgb c) {
        if (x >= 0 && y >= 0 && x < kTypeIconSize && y < kTypeIconSize) img_.setPixel(x, y, c);
    }
    void fill(int x0, int y0, int x1, int y1, QRgb c) { // inclusive corners
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) set(x, y, c);
    }
    QImage take() { return std::move(img_); }

private:
    QImage img_;
};

// The page: columns 2 to 13, rows 0 to 15, its top-right corner folded over 4 pixels.
void drawPage(Canvas& c) {
    c.fill(3, 1, 12, 14, kPaper);
    for (int y = 0; y <= 15; ++y) c.set(2, y, kOutline);
    for (int x = 2; x <= 13; ++x) c.set(x, 15, kOutline);
    for (int x = 2; x <= 9; ++x) c.set(x, 0, kOutline);
    for (int y = 4; y <= 15; ++y) c.set(13, y, kOutline);
    for (int i = 1; i <= 4; ++i) c.set(9 + i, i, kOutline); // the cut edge
    for (int y = 0; y <= 3; ++y) c.set(9, y, kOutline);     // the fold
    for (int x = 9; x <= 12; ++x) c.set(x, 4, kOutline);
    for (int y = 1; y <= 3; ++y)
        for (int x = 10; x < 9 + y; ++x) c.set(x, y, kFold);
    for (int y = 0; y <= 3; ++y) // beyond the cut edge is nothing
        for (int x = 10 + y; x <= 13; ++x) c.set(x, y, 0);
}

// A sun over a hill, or for drawings a circle beside a square, above the band.
void drawGlyph(Canvas& c, const Family& f) {
    if (f.glyph == Glyph::Picture) {
        c.fill(4, 2, 5, 3, kSun);
        for (int y = 0; y < 4; ++y) c.fill(6 - y, 4 + y, 8 + y, 4 + y, f.colour);
        return;
    }
    c.fill(5, 2, 6, 2, f.colour); // a circle of 4 x 4
    c.fill(4, 3, 7, 4, f.colour);
    c.fill(5, 5, 6, 5, f.colour);
    for (int i = 0; i < 4; ++i) { // a square outline, 4 x 4
        c.set(8 + i, 4, f.colour);
        c.set(8 + i, 7, f.colour);
        c.set(8, 4 + i, f.colour);
        c.set(11, 4 + i, f.colour);
    }
}

// The band across the page's lower half with the letters in white, centred.
void drawBand(Canvas& c, const Family& f, const std::string& label) {
    c.fill(0, 8, 15, 14, f.colour);
    const int n = int(label.size());
    const int width = n * 4 - 1;
    int x = (kTypeIconSize - width) / 2;
    for (char ch : label) {
        const bool letter = ch >= 'A' && ch <= 'Z', digit = ch >= '0' && ch <= '9';
        if (letter || digit) {
            const auto& rows = letter ? kLetters[size_t(ch - 'A')] : kDigits[size_t(ch - '0')];
            for (int y = 0; y < 5; ++y)
                for (int bit = 0; bit < 3; ++bit)
                    if (rows[size_t(y)] & (4 >> bit)) c.set(x + bit, 9 + y, kPaper);
        }
        x += 4;
    }
}

} // namespace

QImage DrawTypeIcon(std::string_view extension) {
    const Family& family = familyOf(extension);
    Canvas c;
    drawPage(c);
    drawGlyph(c, family);
    drawBand(c, family, labelOf(extension));
    return c.take();
}

std::map<std::string, QImage> ExtractIcon() {
    std::map<std::string, QImage> icons;
    for (std::string_view ext : kIconExtensions) icons.emplace(std::string(ext), DrawTypeIcon(ext));
    return icons;
}

} // namespace tl
