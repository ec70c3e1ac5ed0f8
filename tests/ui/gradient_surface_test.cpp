/*
 * Exercises cGradient, a drawing surface that either owns a memory context or draws into a
 * caller's DeviceContext wrapping a QImage, by drawing through its methods and reading pixels back
 * with GetPixel or from the QImage. Colours are packed with red in the low byte, and values such
 * as 0x8000000F stand for system colours that the surface translates through sysColor. Each test
 * builds its own surface with Init. Destroy detaches from the caller's context and restores it.
 * Right and bottom edges are exclusive throughout. In FillRect and DrawEdge, -1 for them means the
 * surface's size.
 */
#include "ui/gradient_surface.h"

#include "platform/qt/colors.h"
#include "platform/qt/edge.h"
#include "platform/qt/frame_control.h"
#include "platform/qt/raster.h"
#include "platform/qt/text_out.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace tl {
namespace {

// Packs the channels with red in the low byte and blue in the third, matching the surface's colour
// values: rgb(3, 2, 1) is 0x010203, which the SetDIBits test reads back.
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | g << 8 | b << 16;
}
constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000,
                   kMagenta = 0xFF00FF;

// Renders the surface's rows as characters: '.' for the background, '#' for anything else.
std::vector<std::string> rows(const cGradient& g, uint32_t background) {
    std::vector<std::string> out;
    for (int y = 0; y < g.Height(); ++y) {
        std::string r;
        // An exact comparison, so a colour one step off the background still prints '#'.
        for (int x = 0; x < g.Width(); ++x) r += g.GetPixel(x, y) == background ? '.' : '#';
        out.push_back(r);
    }
    return out;
}

TEST(GradientSurface, FillDefaultsInvertedEdgesButFrameTakesThemAsGiven) {
    cGradient g;
    // Without a caller's context, Init makes a new memory context and returns it, hence non-null
    // and IsMemoryDC.
    ASSERT_NE(g.Init(14, 12), nullptr);
    EXPECT_TRUE(g.IsCreated());
    EXPECT_TRUE(g.IsMemoryDC());
    EXPECT_EQ(g.GetPixel(0, 0), 0u); // a new surface is black
    g.Cls(kWhite);
    // Unlike FillRect, FrameRect does not replace -1 edges with the size, so (10, 10)-(-1, -1)
    // stays inverted and row 10 is untouched.
    g.FrameRect(10, 10, -1, -1, kRed); // an inverted rectangle frames nothing
    EXPECT_EQ(rows(g, kWhite)[10], "..............");
    // Fills from (10, 9) up to the exclusive (14, 12), so columns 10 to 13 of rows 9 to 11 turn
    // red while (9, 9) and (10, 8) do not.
    g.FillRect(10, 9, -1, -1, kRed); // right and bottom default to the surface's size
    EXPECT_EQ(g.GetPixel(9, 9), kWhite);
    EXPECT_EQ(g.GetPixel(10, 9), kRed);
    EXPECT_EQ(g.GetPixel(13, 11), kRed);
    EXPECT_EQ(g.GetPixel(10, 8), kWhite);
    g.Cls(kWhite);
    // Right and bottom are exclusive, so the frame covers columns 1 to 5 and rows 1 to 4, as the
    // expected rows show.
    g.FrameRect(1, 1, 6, 5, kBlue);
    const std::vector<std::string> expected = {"..............", ".#####........",
                                               ".#...#........", ".#...#........",
                                               ".#####........", ".............."};
    const auto got = rows(g, kWhite);
    for (std::size_t y = 0; y < expected.size(); ++y) EXPECT_EQ(got[y], expected[y]) << y;
}

TEST(GradientSurface, ColourZeroIsBlackAndSystemColoursAreTranslated) {
    cGradient g;
    g.Init(4, 4);
    g.Cls(kWhite);
    // The colour argument wins over the brush whenever it isn't kNoColor, and that includes 0.
    g.FillRect(0, 0, 2, 2, 0, CreateSolidBrush(kRed)); // 0 is a colour: black wins
    EXPECT_EQ(g.GetPixel(0, 0), 0u);
    g.FillRect(0, 0, 2, 2, kNoColor, CreateSolidBrush(kRed)); // -1 takes the brush
    EXPECT_EQ(g.GetPixel(1, 1), kRed);
    // A system colour value fills with what sysColor reports for COLOR_BTNFACE. TranslateColor
    // passes kNoColor through unchanged.
    const uint32_t btnFace = 0x8000000Fu;
    g.FillRect(2, 2, 4, 4, btnFace);
    EXPECT_EQ(g.GetPixel(3, 3), *sysColor(COLOR_BTNFACE));
    EXPECT_EQ(g.TranslateColor(kNoColor), kNoColor);
    EXPECT_EQ(g.TranslateColor(0x7F000000u), 0u); // untranslatable is black
}

TEST(GradientSurface, LinesLeaveOutTheirEndPoint) {
    cGradient g;
    g.Init(8, 8);
    g.Cls(kWhite);
    // The end point (5, 0) is not drawn, so only x 0 to 4 turn red.
    g.DrawLine(0, 0, 5, 0, kRed);
    EXPECT_EQ(g.GetPixel(4, 0), kRed);
    EXPECT_EQ(g.GetPixel(5, 0), kWhite);
    // The blue line overwrites (5, 0) as its start and stops before (5, 4).
    g.DrawLine(-1, 0, 5, 4, kBlue); // continues from (5, 0)
    EXPECT_EQ(g.GetPixel(5, 0), kBlue);
    EXPECT_EQ(g.GetPixel(5, 3), kBlue);
    EXPECT_EQ(g.GetPixel(5, 4), kWhite);
    // A diagonal from (0, 2) draws (0, 2), (1, 3), (2, 4) and (3, 5), and leaves out (4, 6).
    g.DrawLine(0, 2, 4, 6, kGreen);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g.GetPixel(i, 2 + i), kGreen) << i;
    EXPECT_EQ(g.GetPixel(4, 6), kWhite);
    // A line far outside the image ends without visiting every step.
    g.DrawLine(7, -2000000000, 7, 2000000000, kRed);
    // The part that falls inside the image is still drawn, checked here at rows 1 and 7.
    EXPECT_EQ(g.GetPixel(7, 1), kRed);
    EXPECT_EQ(g.GetPixel(7, 7), kRed);
}

TEST(GradientSurface, BarMarkerIconHasTwoInwardTriangles) {
    cGradient g;
    g.Init(29, 7);
    g.Cls(kMagenta);
    // Column i runs from row i to 6 - i because the end row 7 - i is left out: 7 pixels at i 0,
    // down to 1 at i 3. Mirrored at column 28 - i, this gives the two triangles of the expected
    // rows.
    for (int i = 0; i <= 3; ++i) {
        g.DrawLine(i, i, i, 7 - i); // the pen the surface was created with: black
        g.DrawLine(28 - i, i, 28 - i, 7 - i);
    }
    // Magenta, the Cls colour, is the key: only the black pixels show when the icon is painted
    // onto white.
    const PicturePtr icon = g.ExtractIcon(kMagenta);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->kind, PictureKind::Icon);
    EXPECT_EQ(icon->width, 29);
    // The icon is still painted after its source surface is destroyed.
    g.Destroy();

    // Drawn on white, only the triangles show.
    cGradient canvas;
    canvas.Init(29, 7);
    canvas.Cls(kWhite);
    canvas.PaintPicture(icon, 0, 0);
    const std::vector<std::string> expected = {
        "#...........................#", "##.........................##",
        "###.......................###", "####.....................####",
        "###.......................###", "##.........................##",
        "#...........................#"};
    const auto got = rows(canvas, kWhite);
    for (std::size_t y = 0; y < expected.size(); ++y) EXPECT_EQ(got[y], expected[y]) << y;
    EXPECT_EQ(canvas.GetPixel(0, 3), 0u);
}

TEST(GradientSurface, BlitRasterOperations) {
    cGradient src;
    src.Init(1, 1);
    src.Cls(rgb(0x0F, 0x0F, 0x0F));
    // Source 0x0F against destination 0x3C per channel: AND gives 0x0C, OR 0x3F, XOR 0x33, DSna
    // (destination AND NOT source) 0x3C & 0xF0 = 0x30, and NOTSRCCOPY ~0x0F = 0xF0.
    struct Case {
        uint32_t rop, expected;
    } cases[] = {
        {SRCCOPY, rgb(0x0F, 0x0F, 0x0F)},  {SRCAND, rgb(0x0C, 0x0C, 0x0C)},
        {SRCPAINT, rgb(0x3F, 0x3F, 0x3F)}, {SRCINVERT, rgb(0x33, 0x33, 0x33)},
        {DSna, rgb(0x30, 0x30, 0x30)},     {NOTSRCCOPY, rgb(0xF0, 0xF0, 0xF0)},
    };
    for (const auto& c : cases) {
        QImage img(2, 1, QImage::Format_RGB32);
        DeviceContext dc(&img);
        cGradient dst;
        // dst draws into the same DeviceContext that BitBlt writes, so dst.GetPixel reads the
        // blit's result. A fresh image for each case keeps the results apart.
        dst.Init(2, 1, nullptr, &dc);
        dst.Cls(rgb(0x3C, 0x3C, 0x3C));
        // Destination x 1, y 0. With zero source and size arguments the whole 1 x 1 source is
        // copied, so pixel 0 keeps dst's Cls colour.
        src.BitBlt(&dc, 1, 0, 0, 0, 0, 0, c.rop);
        EXPECT_EQ(dst.GetPixel(1, 0), c.expected) << std::hex << c.rop;
        EXPECT_EQ(dst.GetPixel(0, 0), rgb(0x3C, 0x3C, 0x3C));
    }
}

TEST(GradientSurface, BlitToReferenceContextOnlyWhenThereIsOne) {
    QImage parentImg(4, 4, QImage::Format_RGB32);
    parentImg.fill(Qt::white);
    DeviceContext parent(&parentImg);
    cGradient g;
    g.Init(2, 2, &parent);
    g.Cls(kRed);
    // A null destination sends the copy to the reference context given at Init, placing the 2 x 2
    // red block at (1, 1)-(2, 2) and leaving (3, 3) white.
    g.BitBlt(nullptr, 1, 1);
    EXPECT_EQ(qrgbToBgr(parentImg.pixel(1, 1)), kRed);
    EXPECT_EQ(qrgbToBgr(parentImg.pixel(3, 3)), kWhite);
    cGradient lone;
    lone.Init(2, 2);
    lone.Cls(kRed);
    lone.BitBlt(nullptr, 0, 0); // no reference: nothing happens
    EXPECT_EQ(qrgbToBgr(parentImg.pixel(0, 0)), kWhite);
}

TEST(GradientSurface, TransparentBlitKeepsKeyColouredPixelsOfTheDestination) {
    cGradient src;
    src.Init(3, 2);
    src.Cls(kMagenta);
    src.SetPixel(1, 0, kRed);
    src.SetPixel(2, 1, 0x8000000Fu); // a system colour, translated when set
    QImage img(4, 2, QImage::Format_RGB32);
    img.fill(Qt::green);
    DeviceContext dc(&img);
    // Destination offset 1, so source (x, y) lands at (x + 1, y). Magenta at source (0, 0) leaves
    // the green at (1, 0), red from (1, 0) lands at (2, 0), and image (0, 0) lies outside the
    // blit.
    src.TransBlt(&dc, 1, 0, 0, 0, 0, 0, kMagenta);
    EXPECT_EQ(qrgbToBgr(img.pixel(1, 0)), kGreen);
    EXPECT_EQ(qrgbToBgr(img.pixel(2, 0)), kRed);
    EXPECT_EQ(qrgbToBgr(img.pixel(3, 1)), *sysColor(COLOR_BTNFACE));
    EXPECT_EQ(qrgbToBgr(img.pixel(0, 0)), kGreen);
}

TEST(GradientSurface, SetDIBitsTakesBottomUpPaddedRowsAndRefusesShortBuffers) {
    cGradient g;
    g.Init(2, 2);
    g.Cls(kWhite);
    // Rows of 6 bytes padded to 8; the first row is the bottom one. Bytes are blue, green, red.
    std::vector<uint8_t> bits = {
        255, 0, 0,   /**/ 0, 255, 0, /**/ 0, 0, // bottom: blue, green
        0,   0, 255, /**/ 1, 2,   3, /**/ 0, 0, // top: red, (3, 2, 1)
    };
    // Each row is 2 pixels times 3 bytes = 6, padded to 8, so 2 rows need 16 bytes. The first
    // stored row becomes y 1.
    g.SetDIBits(0, 0, 2, 2, bits);
    EXPECT_EQ(g.GetPixel(0, 0), kRed);
    EXPECT_EQ(g.GetPixel(1, 0), rgb(3, 2, 1));
    EXPECT_EQ(g.GetPixel(0, 1), kBlue);
    EXPECT_EQ(g.GetPixel(1, 1), kGreen);
    g.Cls(kWhite);
    bits.resize(15); // one byte short of two padded rows
    // A buffer shorter than the padded rows need is refused whole: neither row is written.
    g.SetDIBits(0, 0, 2, 2, bits);
    EXPECT_EQ(g.GetPixel(0, 0), kWhite);
    EXPECT_EQ(g.GetPixel(1, 1), kWhite);
}

TEST(GradientSurface, BrushesHandedOverAreDeletedWhenReplaced) {
    cGradient g;
    g.Init(4, 4);
    DeviceContext* dc = g.hdc();
    // HBRUSH is a shared pointer, so weak pointers show when the surface lets a brush go.
    const HBRUSH first = dc->brush;
    HBRUSH h1 = CreateSolidBrush(kRed), h2 = CreateSolidBrush(kBlue);
    std::weak_ptr<const BrushObject> w1 = h1, w2 = h2;
    // Moving a brush in hands it to the surface. The next setBrush drops the previous one, which
    // expires w1.
    g.setBrush(std::move(h1));
    g.setBrush(std::move(h2));
    EXPECT_TRUE(w1.expired());
    EXPECT_FALSE(w2.expired());
    // An empty brush releases the last one handed over and puts back the brush the context started
    // with.
    g.setBrush({});
    EXPECT_TRUE(w2.expired());
    EXPECT_EQ(dc->brush, first);

    // The brush already selected stays selected and alive.
    HBRUSH h3 = CreateSolidBrush(kGreen);
    // Setting the brush that is already selected keeps it selected instead of releasing it.
    g.setBrush(h3);
    g.setBrush(h3);
    EXPECT_EQ(dc->brush, h3);
    EXPECT_EQ(g.Brush(), h3);

    // The DotBrush survives being replaced and goes with Destroy.
    const HBRUSH dot = g.DotBrush();
    std::weak_ptr<const BrushObject> wd = dot;
    g.setBrush(dot);
    g.setBrush(CreateSolidBrush(kRed));
    EXPECT_FALSE(wd.expired());
    EXPECT_EQ(g.DotBrush(), dot);
    EXPECT_EQ(dot->pattern.rows[0], 0xAA);
    EXPECT_EQ(dot->pattern.rows[1], 0x55);
    h3.reset();
    g.Destroy();
    EXPECT_FALSE(g.IsCreated());
    EXPECT_EQ(dot.use_count(), 1); // only this test still holds it
}

TEST(GradientSurface, DestroyDetachesAndRestoresTheCallersContext) {
    QImage img(5, 5, QImage::Format_RGB32);
    img.fill(Qt::white);
    DeviceContext dc(&img);
    const HBRUSH origBrush = dc.brush;
    const HPEN origPen = dc.pen;
    cGradient g;
    // Given a caller's context, Init draws straight into it and returns it, so IsMemoryDC is
    // false.
    EXPECT_EQ(g.Init(5, 5, nullptr, &dc), &dc);
    EXPECT_FALSE(g.IsMemoryDC());
    // Drawing with a fill and an outline changes the caller's context's brush until Destroy.
    g.Rectangle(0, 0, 3, 3, kRed, {}, kBlue, {});
    EXPECT_NE(dc.brush, origBrush);
    // Destroy puts back the caller's original brush and pen and forgets the context. After that,
    // drawing calls are ignored while Width and Height keep their last values.
    g.Destroy();
    EXPECT_FALSE(g.IsCreated()); // no context of the caller's is left behind
    EXPECT_EQ(dc.brush, origBrush);
    EXPECT_EQ(dc.pen, origPen);
    g.FillRect(0, 0, 5, 5, kGreen); // draws nothing now
    EXPECT_EQ(qrgbToBgr(img.pixel(4, 4)), kWhite);
    EXPECT_EQ(g.Width(), 5); // sizes stay

    // Init on a created surface starts again.
    g.Init(3, 2);
    EXPECT_TRUE(g.IsMemoryDC());
    EXPECT_EQ(g.Width(), 3);
}

TEST(GradientSurface, RectangleOutlinesAndFillsEllipseOnlyOutlines) {
    cGradient g;
    g.Init(8, 6);
    g.Cls(kWhite);
    // Red fill with a blue outline over (1, 1) to the exclusive (6, 5): the outline lies at x 1
    // and 5 and at y 1 and 4, and the inside is red.
    g.Rectangle(1, 1, 6, 5, kRed, {}, kBlue, {});
    EXPECT_EQ(g.GetPixel(1, 1), kBlue);
    EXPECT_EQ(g.GetPixel(5, 4), kBlue);
    EXPECT_EQ(g.GetPixel(6, 4), kWhite);
    EXPECT_EQ(g.GetPixel(3, 2), kRed);
    EXPECT_EQ(g.GetPixel(4, 3), kRed);
    g.Cls(kWhite);
    // An ellipse over the whole 8 x 6 surface touches the top at x 4 but leaves the centre
    // unfilled.
    g.DrawEllipse(0, 0, 8, 6, kBlue);
    EXPECT_EQ(g.GetPixel(4, 3), kWhite); // nothing filled
    EXPECT_EQ(g.GetPixel(4, 0), kBlue);
}

TEST(GradientSurface, ClippingAndNormalising) {
    int32_t l = 10, t = 20, r = 5, b = 2;
    // NormalizeRect swaps each pair so that left <= right and top <= bottom.
    cGradient::NormalizeRect(l, t, r, b);
    EXPECT_EQ(l, 5);
    EXPECT_EQ(t, 2);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(b, 20);
    cGradient g;
    g.Init(6, 6);
    g.Cls(kWhite);
    g.SetClipRect(4, 4, 2, 2); // normalised to (2, 2)-(4, 4)
    // Cls obeys the clip: only (2, 2) to (3, 3) turn red, because 4 is exclusive.
    g.Cls(kRed);
    EXPECT_EQ(g.GetPixel(1, 1), kWhite);
    EXPECT_EQ(g.GetPixel(2, 2), kRed);
    EXPECT_EQ(g.GetPixel(4, 4), kWhite);
    // With this rectangle, Cls reaches (0, 0) again, which lay outside the earlier clip. GetPixel
    // off the surface returns 0xFFFFFFFF.
    g.SetClipRect(-1, 0, 0, 0);
    g.Cls(kBlue);
    EXPECT_EQ(g.GetPixel(0, 0), kBlue);
    EXPECT_EQ(g.GetPixel(6, 0), 0xFFFFFFFFu); // outside
}

TEST(GradientSurface, PaintPictureCreatesAtPictureSizeAndKeysOrUsesTheRop) {
    Bitmap32 bmp(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Four bytes a pixel, with byte 2 read back as red by the surface.
            uint8_t* p = bmp.row(y) + x * 4;
            p[2] = x == 1 ? 255 : 0; // middle column red, the rest black
        }
    const PicturePtr pic = cGradient::BitmapToPicture(bmp);
    cGradient g;
    // Painting onto a surface that was never Init'ed creates it at the picture's 3 x 2 size.
    g.PaintPicture(pic, 0, 0);
    ASSERT_TRUE(g.IsCreated());
    EXPECT_EQ(g.Width(), 3);
    EXPECT_EQ(g.Height(), 2);
    EXPECT_EQ(g.GetPixel(1, 1), kRed);

    g.Cls(kBlue);
    // The trailing arguments are the raster operation and a key colour. With key 0 the black
    // columns are skipped and the blue stays.
    g.PaintPicture(pic, 0, 0, 0, 0, 0, 0, SRCCOPY, 0); // black keyed out
    EXPECT_EQ(g.GetPixel(0, 0), kBlue);
    EXPECT_EQ(g.GetPixel(1, 0), kRed);
    g.Cls(kBlue);
    // kNoColor turns keying off, so SRCPAINT ORs every pixel: black leaves blue, and red OR blue
    // gives magenta.
    g.PaintPicture(pic, 0, 0, 0, 0, 0, 0, SRCPAINT, kNoColor);
    EXPECT_EQ(g.GetPixel(0, 0), kBlue);
    EXPECT_EQ(g.GetPixel(1, 0), kRed | kBlue);
    // An empty bitmap yields no picture.
    EXPECT_EQ(cGradient::IconToPicture(Bitmap32()), nullptr);
}

TEST(GradientSurface, DisabledImageEmbossesDarkPixels) {
    EXPECT_EQ(disabledMarkerColor(0x000000, 0xFFFFFF), kRed);
    EXPECT_EQ(disabledMarkerColor(0x0000FF, 0x000000), kBlue);
    EXPECT_EQ(disabledMarkerColor(0x808080, 0xFFFFFF), 0u);

    cGradient src;
    src.Init(3, 3);
    src.Cls(kWhite);
    // A dark pixel, the kind DisabledBlt embosses. White counts as light and leaves the
    // destination as it is.
    src.SetPixel(1, 1, rgb(40, 40, 40));
    src.SetPixel(0, 2, kMagenta); // the key colour counts as light
    const uint32_t grey = rgb(128, 128, 128);
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(bgrToQRgb(grey));
    DeviceContext dc(&img);
    // The arguments after the key are the highlight and the shadow colour. The dark source pixel
    // at (1, 1) gets the shadow there and the highlight at (2, 2). Light pixels, the key included,
    // draw nothing.
    src.DisabledBlt(&dc, 0, 0, 0, 0, 0, 0, kMagenta, kWhite, rgb(64, 64, 64));
    EXPECT_EQ(qrgbToBgr(img.pixel(1, 1)), rgb(64, 64, 64)); // shadow in place
    EXPECT_EQ(qrgbToBgr(img.pixel(2, 2)), kWhite);          // highlight one down and right
    EXPECT_EQ(qrgbToBgr(img.pixel(0, 2)), grey);
    EXPECT_EQ(qrgbToBgr(img.pixel(0, 0)), grey);
    EXPECT_EQ(qrgbToBgr(img.pixel(3, 3)), grey);
}

TEST(GradientSurface, EdgesAndFrameControlsStayInsideTheirRectangle) {
    cGradient g;
    g.Init(10, 8);
    g.Cls(kMagenta);
    g.DrawEdge(2, 2, -1, -1, EDGE_SUNKEN, BF_RECT); // right and bottom default to the size
    // Sunken edge: shadow along the top-left, highlight along the bottom-right out to (9, 7).
    // BF_RECT draws all four sides and no middle.
    EXPECT_EQ(g.GetPixel(2, 2), *sysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(g.GetPixel(9, 7), *sysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(g.GetPixel(1, 1), kMagenta);
    EXPECT_EQ(g.GetPixel(5, 5), kMagenta); // no middle asked for
    g.Cls(kMagenta);
    // The push button must draw something inside (1, 1)-(9, 7) while the outer ring of pixels,
    // outside that rectangle, stays magenta.
    g.DrawFrameControl(1, 1, 9, 7, DFC_BUTTON, DFCS_BUTTONPUSH);
    bool drawn = false;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            if (x == 0 || y == 0 || x == 9 || y == 7)
                EXPECT_EQ(g.GetPixel(x, y), kMagenta) << x << ", " << y;
            else
                drawn |= g.GetPixel(x, y) != kMagenta;
        }
    EXPECT_TRUE(drawn);
}

TEST(GradientSurface, FontRoundTripAndMeasuring) {
    cGradient g;
    // Before Init there is no font to report.
    EXPECT_FALSE(g.Font().has_value());
    g.Init(60, 30);
    FontObject f;
    f.name = QApplication::font().family();
    f.setSize(12);
    f.weight = 700;
    f.italic = true;
    g.setFont(f);
    // Font reads the context's font back. The negative height is the character height in pixels,
    // 12 pt * 96 / 72 = 16, and size() turns it back into 12.
    const auto back = g.Font();
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(g.hdc()->font->logFont.height, -16); // 12 points at 96 dots an inch
    EXPECT_NEAR(back->size(), 12.0, 1e-9);
    EXPECT_EQ(back->weight, 700);
    EXPECT_TRUE(back->bold());
    EXPECT_TRUE(back->italic);
    EXPECT_GE(g.FontHeight(), 16);

    g.Cls(kWhite);
    int32_t l = 2, t = 3, r = 2, b = 3;
    // DT_CALCRECT only measures: it widens r to the text, leaves l alone, and returns the height
    // it also writes into b.
    const int32_t h = g.DrawText("Wide text", l, t, r, b, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(h, b - t);
    EXPECT_GT(r, 2);
    EXPECT_EQ(l, 2);
    EXPECT_EQ(r - l, g.TextWidth("Wide text"));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(g.GetPixel(x, y), kWhite); // measured only
}

} // namespace
} // namespace tl
