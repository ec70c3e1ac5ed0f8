// Draws every picture the program ships (start-up and about pictures, button bitmaps, the step 3
// decoration, the window icon, tab, toolbar and tree icons) and writes them as PNG files into
// the folder given on the command line. The results are committed in resources/pictures; run
// this again after changing a drawing:
//     QT_QPA_PLATFORM=offscreen build/resources/tessaloom_make_pictures resources/pictures
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Shared palette; many other shades are derived from these with darker() or lighter() instead of
// being declared.
const QColor kIndigo(0x1d, 0x2b, 0x53);
const QColor kTeal(0x0f, 0x6e, 0x7a);
const QColor kGold(0xf2, 0xb1, 0x34);
const QColor kCoral(0xe8, 0x5d, 0x4a);
const QColor kMint(0x5c, 0xc8, 0xa8);
const QColor kSky(0x6a, 0xa9, 0xe9);
const QColor kInk(0x23, 0x26, 0x2e);

// Pixel size ties glyph height to image pixels rather than to the screen's dots per inch, and the
// same family and hinting are asked for on every run.
QFont font(int pixelSize, bool bold = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// A new QImage's memory is not initialised, so it is filled first; callers that ask for
// Format_RGB32 then paint over every pixel themselves.
QImage canvas(int w, int h, QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
    QImage img(w, h, format);
    img.fill(Qt::transparent);
    return img;
}

// A woven patch: warp strips (vertical) and weft strips (horizontal) passing over and under
// each other in a plain weave.
void weave(QPainter& p, QRectF area, double strip, double gap, const QColor& warp,
           const QColor& weft, double opacity) {
    // The clip and opacity belong to this patch only; restore() gives the caller back its own
    // painter state.
    p.save();
    p.setClipRect(area);
    p.setOpacity(opacity);
    const double pitch = strip + gap;
    // ceil counts the pitches needed to cover the area, and one more is added; anything that runs
    // past the area is cut by the clip. In windowIcon the area is 24 wide with pitch 6.5, so
    // ceil(3.7) = 4, plus one, gives 5 columns.
    const int cols = int(std::ceil(area.width() / pitch)) + 1;
    const int rows = int(std::ceil(area.height() / pitch)) + 1;
    for (int c = 0; c < cols; ++c)
        p.fillRect(QRectF(area.left() + c * pitch, area.top(), strip, area.height()), warp);
    for (int r = 0; r < rows; ++r) {
        const double y = area.top() + r * pitch;
        // Each weft row is first laid across every warp strip. The warp is then repainted on
        // alternate crossings, and starting at r % 2 shifts them by one column per row (row 0 uses
        // columns 0, 2, 4 and row 1 uses columns 1, 3), which makes the plain-weave checkerboard.
        // The repainted strip is half a pixel taller on each side to cover the weft's antialiased
        // edges.
        p.fillRect(QRectF(area.left(), y, area.width(), strip), weft);
        // Where the warp passes over, draw it again on top, every other crossing.
        for (int c = (r % 2); c < cols; c += 2)
            p.fillRect(QRectF(area.left() + c * pitch, y - 0.5, strip, strip + 1), warp);
    }
    p.restore();
}

// A weave over the painter's picture, fully drawn at x = opaqueX and fading out towards
// x = clearX.
void drawFadingWeave(QPainter& p, QRectF area, double strip, double gap, const QColor& warp,
                     const QColor& weft, double opacity, double opaqueX, double clearX) {
    // The layer starts at the origin and reaches the area's right and bottom edges, so its
    // coordinates match the picture's and it can be drawn at (0, 0). Outside the area it stays
    // transparent.
    QImage layer = canvas(int(area.right()), int(area.bottom()));
    {
        QPainter c(&layer);
        weave(c, area, strip, gap, warp, weft, opacity);
        // DestinationIn keeps the weave's colours and multiplies its alpha by the gradient's: full
        // at opaqueX, none at clearX, padded beyond both ends. In about() (opaque at 200, clear at
        // 300) x = 250 keeps about half of the 0.45 opacity, roughly 0.22. The ends may come in
        // either order; splash() fades leftwards from 430 to 330.
        c.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient fade(opaqueX, 0, clearX, 0);
        fade.setColorAt(0, QColor(0, 0, 0, 255));
        fade.setColorAt(1, QColor(0, 0, 0, 0));
        c.fillRect(layer.rect(), fade);
    }
    p.drawImage(0, 0, layer);
}

// A row of little picture tiles, each tinted, as if a batch ran through the loom.
void tiles(QPainter& p, QPointF origin, int count, double size, double step) {
    // Tiles cycle through the four tints, and the hill takes the tint two places on, so it never
    // matches its own tile's ground: tile 0 is darkened gold with a mint hill.
    const QColor tints[] = {kGold, kCoral, kMint, kSky};
    for (int i = 0; i < count; ++i) {
        const QRectF r(origin.x() + i * step, origin.y(), size, size * 0.78);
        p.setPen(QPen(QColor(255, 255, 255, 230), 1.5));
        p.setBrush(tints[i % 4].darker(120));
        p.drawRoundedRect(r, 2, 2);
        // A sun and a hill on each tile.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(QPointF(r.right() - size * 0.25, r.top() + size * 0.22), size * 0.09,
                      size * 0.09);
        QPainterPath hill;
        hill.moveTo(r.left() + 1, r.bottom() - 1);
        // A quadratic curve from bottom-left to bottom-right that bulges up towards the tile's
        // upper quarter; closing the path runs back along the bottom edge.
        hill.quadTo(r.center().x(), r.top() + size * 0.25, r.right() - 1, r.bottom() - 1);
        hill.closeSubpath();
        p.setBrush(tints[(i + 2) % 4]);
        p.drawPath(hill);
    }
}

QImage splash() {
    QImage img = canvas(480, 240, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 480, 240);
    bg.setColorAt(0, kIndigo);
    bg.setColorAt(1, kTeal);
    p.fillRect(img.rect(), bg);
    // The weave covers the right 150 pixels, full at x = 430 and fading to nothing at x = 330.
    drawFadingWeave(p, QRectF(330, 0, 150, 240), 14, 6, kGold, kMint, 0.55, 430, 330);
    // Five 40-pixel tiles at a 48-pixel step from x = 32; the last spans 224 to 264.
    tiles(p, QPointF(32, 150), 5, 40, 48);

    p.setPen(Qt::white);
    p.setFont(font(46, true));
    p.drawText(QPointF(30, 82), QStringLiteral("Tessaloom"));
    p.setPen(QColor(0xd8, 0xe6, 0xf0));
    p.setFont(font(16));
    p.drawText(QPointF(33, 112), QStringLiteral("Batch image processing, woven together"));
    p.setPen(kGold);
    p.setFont(font(12));
    p.drawText(QPointF(33, 222), QStringLiteral("Starting..."));
    return img;
}

QImage about() {
    QImage img = canvas(480, 240, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, 240);
    bg.setColorAt(0, kTeal);
    bg.setColorAt(1, kIndigo);
    p.fillRect(img.rect(), bg);
    // The band fades out to the right, leaving a calm corner for the version line.
    drawFadingWeave(p, QRectF(0, 0, 480, 54), 10, 5, kCoral, kGold, 0.45, 200, 300);
    // The gold rule from y = 52 to 55 overlaps the band's last two rows and covers its bottom
    // edge.
    p.fillRect(QRectF(0, 52, 480, 3), kGold);

    p.setPen(Qt::white);
    p.setFont(font(34, true));
    p.drawText(QPointF(24, 100), QStringLiteral("Tessaloom"));
    p.setFont(font(14));
    p.setPen(QColor(0xd8, 0xe6, 0xf0));
    p.drawText(QPointF(26, 126), QStringLiteral("Desktop batch image processor"));
    p.setFont(font(12));
    p.drawText(QPointF(26, 160), QStringLiteral("69 image functions with live preview,"));
    p.drawText(QPointF(26, 177), QStringLiteral("about fifty formats in, twelve formats out."));
    p.setPen(kGold);
    p.drawText(QPointF(26, 208), QStringLiteral("https://tessaloom.org"));
    p.setPen(QColor(0xa8, 0xbc, 0xcc));
    p.setFont(font(10));
    p.drawText(QPointF(26, 226), QStringLiteral("Built on Qt, FreeImage and DevIL."));
    // Three tiles from x = 330 at step 42 end at 330 + 2 * 42 + 36 = 450, inside the 480-pixel
    // width.
    tiles(p, QPointF(330, 150), 3, 36, 42);
    return img;
}

// A caption bitmap for a top button: bold text centred on a transparent ground.
QImage buttonCaption(int w, const QString& text, const QColor& mark) {
    // 15 pixels tall. An 8-pixel dot from y = 3.5 to 11.5 is centred on the middle row, and the
    // text starts at x = 11, left-aligned and vertically centred in the remaining width.
    QImage img = canvas(w, 15);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setBrush(mark);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1, 3.5, 8, 8));
    p.setPen(kInk);
    p.setFont(font(10, true));
    p.drawText(QRectF(11, 0, w - 11, 15), Qt::AlignVCenter | Qt::AlignLeft, text);
    return img;
}

QImage stepThree() {
    QImage img = canvas(320, 303, QImage::Format_RGB32);
    // Filled white first; the radial glow below then covers the whole image, reaching white at
    // radius 170 and staying white beyond it.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Soft ground.
    QRadialGradient glow(QPointF(190, 190), 170);
    glow.setColorAt(0, QColor(0xe4, 0xf1, 0xf4));
    glow.setColorAt(1, Qt::white);
    p.fillRect(img.rect(), glow);
    // A fanned stack of photographs.
    const QColor tints[] = {kSky, kMint, kGold};
    for (int i = 0; i < 3; ++i) {
        p.save();
        // Each card is drawn around the same centre, rotated by -14, -4 and 6 degrees. Later cards
        // lie over earlier ones, and save()/restore() undo the transform for each card.
        p.translate(96, 120);
        p.rotate(-14 + i * 10);
        const QRectF card(-58, -44, 116, 88);
        p.setPen(QPen(QColor(0x9a, 0xa6, 0xb2), 1));
        p.setBrush(Qt::white);
        p.drawRect(card);
        // The photo is inset 6 pixels on three sides and 18 at the bottom, leaving a wider white
        // strip below it.
        const QRectF photo = card.adjusted(6, 6, -6, -18);
        p.fillRect(photo, tints[i].lighter(125));
        QPainterPath hill;
        hill.moveTo(photo.bottomLeft());
        hill.quadTo(photo.center().x() - 10, photo.top() + 18, photo.right(), photo.bottom());
        hill.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(tints[(i + 1) % 3].darker(130));
        p.drawPath(hill);
        p.setBrush(QColor(255, 255, 255, 220));
        p.drawEllipse(QPointF(photo.right() - 16, photo.top() + 14), 7, 7);
        p.restore();
    }
    // An arrow down to the destination folder.
    p.setPen(QPen(kCoral, 7, Qt::SolidLine, Qt::RoundCap));
    // A round-capped shaft; the filled triangle drawn next sits over its lower end as the head.
    p.drawLine(QPointF(150, 178), QPointF(196, 214));
    QPainterPath head;
    head.moveTo(214, 228);
    head.lineTo(184, 222);
    head.lineTo(206, 198);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kCoral);
    p.drawPath(head);
    // The folder.
    QPainterPath tab;
    // The tab is drawn first, and the folder body from y = 234 covers its lower part, leaving 12
    // pixels of tab showing above it.
    tab.addRoundedRect(QRectF(200, 222, 50, 22), 4, 4);
    p.setBrush(kGold.darker(115));
    p.drawPath(tab);
    p.setBrush(kGold);
    p.drawRoundedRect(QRectF(200, 234, 104, 62), 5, 5);
    p.setPen(QPen(kInk, 1));
    p.setFont(font(12, true));
    p.drawText(QRectF(200, 234, 104, 62), Qt::AlignCenter, QStringLiteral("1 2 3 ..."));
    return img;
}

QImage windowIcon() {
    QImage img = canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(kIndigo);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 6, 6);
    // A 24-pixel weave inset 4 pixels on each side over the indigo ground, at full opacity.
    weave(p, QRectF(4, 4, 24, 24), 5, 1.5, kGold, kMint, 1.0);
    return img;
}

QImage tabImage(int number, const QColor& colour) {
    QImage img = canvas(20, 20);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(140), 1));
    p.setBrush(colour);
    p.drawEllipse(QRectF(1.5, 1.5, 17, 17));
    p.setPen(Qt::white);
    p.setFont(font(12, true));
    p.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, QString::number(number));
    return img;
}

// The drag picture: a sheet with a plus, dropped into a basket.
QImage dropIcon() {
    QImage img = canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 2.5, 16, 20));
    p.fillRect(QRectF(9, 6, 11, 8), kSky);
    p.setPen(Qt::NoPen);
    p.setBrush(kMint.darker(120));
    // A 15-pixel badge over the sheet's lower-right corner carries a white plus made of two
    // crossing strokes centred at (22.5, 22.5).
    p.drawEllipse(QRectF(15, 15, 15, 15));
    p.setPen(QPen(Qt::white, 2.4));
    p.drawLine(QPointF(22.5, 18.5), QPointF(22.5, 26.5));
    p.drawLine(QPointF(18.5, 22.5), QPointF(26.5, 22.5));
    return img;
}

using Draw16 = std::function<void(QPainter&)>;

QImage icon16(const Draw16& draw, int height = 16) {
    QImage img = canvas(16, height);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return img;
}

// Draws a check box. The tick is two round-capped strokes: from the middle of the left side down
// to just left of the bottom centre, then up to near the top-right corner.
void box(QPainter& p, QRectF r, bool ticked) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    if (ticked) {
        p.setPen(QPen(QColor(0x1f, 0x8a, 0x4c), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(r.left() + 1.5, r.center().y()),
                   QPointF(r.center().x() - 0.5, r.bottom() - 1.5));
        p.drawLine(QPointF(r.center().x() - 0.5, r.bottom() - 1.5),
                   QPointF(r.right() - 1, r.top() + 1.5));
    }
}

// An arrow of seven vertices in the 16-pixel square. The down arrow mirrors the up one about y =
// 8, so the tip moves from y = 2 to y = 14 and the stem ends at 2 instead of 14.
void arrow(QPainter& p, bool up, const QColor& c) {
    QPainterPath a;
    if (up) {
        a.moveTo(8, 2);
        a.lineTo(14, 9);
        a.lineTo(10.5, 9);
        a.lineTo(10.5, 14);
        a.lineTo(5.5, 14);
        a.lineTo(5.5, 9);
        a.lineTo(2, 9);
    } else {
        a.moveTo(8, 14);
        a.lineTo(14, 7);
        a.lineTo(10.5, 7);
        a.lineTo(10.5, 2);
        a.lineTo(5.5, 2);
        a.lineTo(5.5, 7);
        a.lineTo(2, 7);
    }
    a.closeSubpath();
    p.setPen(QPen(c.darker(140), 1));
    p.setBrush(c);
    p.drawPath(a);
}

void folder(QPainter& p, bool open) {
    p.setPen(QPen(kGold.darker(150), 1));
    p.setBrush(kGold.darker(110));
    p.drawRect(QRectF(1.5, 3.5, 6, 3));
    p.setBrush(kGold);
    if (open) {
        // Open: a back panel with a stepped top edge, then a slanted front in a lighter gold over
        // it.
        QPainterPath f;
        f.moveTo(1.5, 13.5);
        f.lineTo(1.5, 5.5);
        f.lineTo(12.5, 5.5);
        f.lineTo(12.5, 8);
        f.lineTo(4, 8);
        f.closeSubpath();
        p.drawPath(f);
        QPainterPath front;
        front.moveTo(1.5, 13.5);
        front.lineTo(4.5, 8.5);
        front.lineTo(15, 8.5);
        front.lineTo(12.5, 13.5);
        front.closeSubpath();
        p.setBrush(kGold.lighter(115));
        p.drawPath(front);
    } else {
        p.drawRect(QRectF(1.5, 5.5, 13, 8));
    }
}

void basket(QPainter& p) {
    QPainterPath b;
    b.moveTo(1.5, 8.5);
    b.lineTo(14.5, 8.5);
    b.lineTo(12.5, 14.5);
    b.lineTo(3.5, 14.5);
    b.closeSubpath();
    p.setPen(QPen(QColor(0x8a, 0x5a, 0x2b), 1));
    p.setBrush(QColor(0xc8, 0x8e, 0x4e));
    p.drawPath(b);
    p.drawLine(QPointF(6, 9), QPointF(6.5, 14));
    p.drawLine(QPointF(10, 9), QPointF(9.5, 14));
}

std::vector<QImage> toolbarIcons() {
    // The push order sets each icon's number: main saves element i under the two-digit number i +
    // 1, so these eleven become toolbar01 to toolbar11.
    std::vector<QImage> icons;
    // 1 tick all, 2 clear all ticks
    icons.push_back(icon16([](QPainter& p) {
        box(p, QRectF(0.5, 0.5, 9, 9), true);
        box(p, QRectF(5.5, 5.5, 10, 10), true);
    }));
    icons.push_back(icon16([](QPainter& p) {
        box(p, QRectF(0.5, 0.5, 9, 9), false);
        box(p, QRectF(5.5, 5.5, 10, 10), false);
    }));
    // 3 add the ticked files to the basket
    icons.push_back(icon16([](QPainter& p) {
        basket(p);
        p.setPen(QPen(kMint.darker(130), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 1.5), QPointF(8, 6.5));
        p.drawLine(QPointF(5.5, 4), QPointF(10.5, 4));
    }));
    // 4 remove
    icons.push_back(icon16([](QPainter& p) {
        p.setPen(QPen(kCoral.darker(110), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    }));
    // 5 clear all: an emptied basket
    icons.push_back(icon16([](QPainter& p) {
        basket(p);
        p.setPen(QPen(kCoral.darker(110), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 1.5), QPointF(12, 6.5));
        p.drawLine(QPointF(12, 1.5), QPointF(4, 6.5));
    }));
    // 6 open a list, 7 save a list
    icons.push_back(icon16([](QPainter& p) { folder(p, true); }));
    icons.push_back(icon16([](QPainter& p) {
        p.setPen(QPen(QColor(0x2e, 0x4a, 0x7a), 1));
        p.setBrush(kSky.darker(110));
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(0x2e, 0x4a, 0x7a));
        p.drawRect(QRectF(4.5, 9.5, 7, 5));
    }));
    // 8 move up, 9 move down
    icons.push_back(icon16([](QPainter& p) { arrow(p, true, kSky); }));
    icons.push_back(icon16([](QPainter& p) { arrow(p, false, kSky); }));
    // 10 add a function to the basket
    icons.push_back(icon16([](QPainter& p) {
        QPainterPath a;
        a.moveTo(1.5, 8);
        a.lineTo(7.5, 2.5);
        a.lineTo(7.5, 13.5);
        a.closeSubpath();
        a.moveTo(8, 8);
        a.lineTo(14, 2.5);
        a.lineTo(14, 13.5);
        a.closeSubpath();
        p.setPen(QPen(kMint.darker(150), 1));
        p.setBrush(kMint);
        p.drawPath(a);
    }));
    // 11 choose a folder
    icons.push_back(icon16([](QPainter& p) {
        folder(p, false);
        p.setPen(QPen(kInk, 1.6));
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(QRectF(7.5, 6.5, 5, 5));
        p.drawLine(QPointF(12, 11), QPointF(14.5, 13.5));
    }));
    return icons;
}

QImage treeFunction() {
    return icon16([](QPainter& p) {
        // A small spark: the function.
        QPainterPath s;
        for (int i = 0; i < 8; ++i) {
            // Eight points a quarter of pi apart, alternating between radius 7 and radius 3 around
            // (8, 8), make a four-pointed star. For example, i = 0 gives (15, 8) and i = 1 about
            // (10.1, 10.1).
            const double a = i * 3.14159265358979 / 4;
            const double r = (i % 2) ? 3.0 : 7.0;
            const QPointF pt(8 + r * std::cos(a), 8 + r * std::sin(a));
            if (i == 0)
                s.moveTo(pt);
            else
                s.lineTo(pt);
        }
        s.closeSubpath();
        p.setPen(QPen(kCoral.darker(130), 1));
        p.setBrush(kGold);
        p.drawPath(s);
    });
}

QImage treeGroup() {
    return icon16(
        [](QPainter& p) {
            // Three stacked swatches: a group of functions.
            const QColor c[] = {kSky, kMint, kCoral};
            for (int i = 0; i < 3; ++i) {
                p.setPen(QPen(c[i].darker(150), 1));
                p.setBrush(c[i]);
                // Each swatch shifts 2 right and 3 down; the third starts at y = 7.5 with its
                // bottom at 14.5, inside the 15-row image.
                p.drawRect(QRectF(1.5 + i * 2, 1.5 + i * 3, 10, 7));
            }
        },
        15);
}

bool save(const QImage& img, const QDir& dir, const QString& name) {
    QImage out = img;
    // Opaque pictures are saved without an alpha channel; the rest as straight, non-premultiplied
    // ARGB.
    if (img.format() == QImage::Format_RGB32)
        out = img.convertToFormat(QImage::Format_RGB888);
    else
        out = img.convertToFormat(QImage::Format_ARGB32);
    const bool ok = out.save(dir.filePath(name), "PNG");
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "FAILED",
                 qPrintable(dir.filePath(name)));
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // Created before any drawing, because painting text with QFont needs a GUI application.
    QGuiApplication app(argc, argv);
    // Exits with 2 for wrong usage, 1 when the folder cannot be made or any picture fails to save,
    // and 0 otherwise.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    // mkpath(".") creates the given folder and any missing parents, and succeeds when it already
    // exists.
    if (!dir.mkpath(QStringLiteral("."))) return 1;
    bool ok = true;
    // Using &= rather than && keeps going after a failure, so every picture is still attempted and
    // reported.
    ok &= save(splash(), dir, QStringLiteral("splash.png"));
    ok &= save(about(), dir, QStringLiteral("about.png"));
    ok &= save(buttonCaption(44, QStringLiteral("Help"), kSky), dir,
               QStringLiteral("button_help.png"));
    ok &= save(buttonCaption(50, QStringLiteral("Online"), kMint), dir,
               QStringLiteral("button_online.png"));
    ok &= save(buttonCaption(46, QStringLiteral("About"), kGold), dir,
               QStringLiteral("button_about.png"));
    ok &= save(stepThree(), dir, QStringLiteral("step3.png"));
    ok &= save(windowIcon(), dir, QStringLiteral("window_icon.png"));
    const QColor tabColours[] = {kSky, kMint, kGold, kCoral};
    // Tabs are numbered 1 to 4. Each colour is darkened by 115 here, and tabImage darkens it again
    // by 140 for the outline.
    for (int i = 0; i < 4; ++i)
        ok &= save(tabImage(i + 1, tabColours[i].darker(115)), dir,
                   QStringLiteral("tab%1.png").arg(i + 1));
    ok &= save(dropIcon(), dir, QStringLiteral("drop.png"));
    const std::vector<QImage> tb = toolbarIcons();
    // Numbers are zero-padded to two digits, so the files sort in order: toolbar01.png to
    // toolbar11.png.
    for (size_t i = 0; i < tb.size(); ++i)
        ok &= save(tb[i], dir,
                   QStringLiteral("toolbar%1.png").arg(int(i + 1), 2, 10, QLatin1Char('0')));
    ok &= save(treeFunction(), dir, QStringLiteral("tree_function.png"));
    ok &= save(treeGroup(), dir, QStringLiteral("tree_group.png"));
    return ok ? 0 : 1;
}
