/*
 * Draws and measures text on a device context's image with QPainter and QFontMetrics, turning DT_
 * and ETO_ flags into Qt alignment and text flags. Both drawing calls first check usable(), then
 * go through preparePainter(), which clips to the context's drawing bounds and applies its font
 * and text colour. Measuring needs no image.
 */
#include "platform/qt/text_out.h"

#include "platform/qt/colors.h"

#include <QFontMetrics>
#include <QPainter>

namespace tl {
namespace {

QFont fontOf(const DeviceContext& dc) {
    return dc.font ? dc.font->qfont : QFont();
}

// DT_CENTER wins over DT_RIGHT. Vertical alignment applies only to single-line text; multi-line
// text always starts at the top. Ampersands act as mnemonic markers unless DT_NOPREFIX is set.
int qtFlags(uint32_t flags) {
    int f = 0;
    f |= (flags & DT_CENTER)  ? Qt::AlignHCenter
         : (flags & DT_RIGHT) ? Qt::AlignRight
                              : Qt::AlignLeft;
    if (flags & DT_SINGLELINE) {
        f |= Qt::TextSingleLine;
        f |= (flags & DT_VCENTER)  ? Qt::AlignVCenter
             : (flags & DT_BOTTOM) ? Qt::AlignBottom
                                   : Qt::AlignTop;
    } else {
        f |= Qt::AlignTop;
    }
    if (flags & DT_WORDBREAK) f |= Qt::TextWordWrap;
    if (flags & DT_EXPANDTABS) f |= Qt::TextExpandTabs;
    if (!(flags & DT_NOPREFIX)) f |= Qt::TextShowMnemonic;
    return f;
}

bool usable(const DeviceContext& dc) {
    return dc.image && !dc.image->isNull();
}

void preparePainter(QPainter& p, const DeviceContext& dc) {
    const Rect b = dc.drawBounds();
    // Rect's right and bottom are exclusive, so the width is right minus left: left 10, right 30
    // gives width 20.
    p.setClipRect(QRect(b.left, b.top, b.right - b.left, b.bottom - b.top));
    p.setFont(fontOf(dc));
    p.setPen(QColor::fromRgb(bgrToQRgb(dc.textColor)));
}

} // namespace

int32_t DrawTextEx(DeviceContext& dc, const QString& text, Rect& rc, uint32_t flags) {
    const QFontMetrics fm(fontOf(dc));
    const QRect box(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    const int qf = qtFlags(flags);
    QRect bound = fm.boundingRect(box, qf, text);
    if (flags & DT_CALCRECT) {
        // One line measures as its text extent; more lines as Qt lays them out.
        QString plain = text;
        // The single-line width is measured on the text as shown, with the mnemonic markers
        // hidden: "Save && &Quit" first has its doubled ampersand parked as control character 1,
        // then loses the lone one, then gets the parked one back as "&", giving "Save & Quit".
        if (!(flags & DT_NOPREFIX))
            plain = QString(text)
                        .replace(QStringLiteral("&&"), QStringLiteral("\x01"))
                        .remove(QLatin1Char('&'))
                        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
        const int w = (flags & DT_SINGLELINE) ? fm.horizontalAdvance(plain) : bound.width();
        const int h = (flags & DT_SINGLELINE) ? fm.height() : bound.height();
        rc.right = rc.left + w;
        rc.bottom = rc.top + h;
        return h;
    }
    if (!usable(dc)) return 0;
    QString shown = text;
    if ((flags & DT_END_ELLIPSIS) && (flags & DT_SINGLELINE))
        shown = fm.elidedText(text, Qt::ElideRight, box.width());
    QPainter p(dc.image);
    preparePainter(p, dc);
    // The painter already clips to the drawing bounds; this narrows the clip further to the
    // rectangle unless DT_NOCLIP is set.
    if (!(flags & DT_NOCLIP)) p.setClipRect(box, Qt::IntersectClip);
    bound = fm.boundingRect(box, qf, shown);
    // The background covers only the laid-out text, measured again for the possibly elided string,
    // not the whole rectangle.
    if (dc.bkMode == OPAQUE) p.fillRect(bound, QColor::fromRgb(bgrToQRgb(dc.bkColor)));
    p.drawText(box, qf, shown);
    return bound.height();
}

bool ExtTextOut(DeviceContext& dc, int32_t x, int32_t y, uint32_t options, const Rect& rc,
                const QString& text) {
    if (!usable(dc)) return false;
    QPainter p(dc.image);
    preparePainter(p, dc);
    const QRect box(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    const QColor bk = QColor::fromRgb(bgrToQRgb(dc.bkColor));
    // Filled before ETO_CLIPPED narrows the clip; an empty or inverted rectangle fills nothing.
    if ((options & ETO_OPAQUE) && box.isValid()) p.fillRect(box, bk);
    if (options & ETO_CLIPPED) p.setClipRect(box, Qt::IntersectClip);
    const QFontMetrics fm(fontOf(dc));
    if (dc.bkMode == OPAQUE) p.fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), bk);
    // drawText takes the baseline here, so adding the ascent puts the cell's top at y.
    p.drawText(QPoint(x, y + fm.ascent()), text);
    return true;
}

QSize GetTextExtent(const DeviceContext& dc, const QString& text) {
    const QFontMetrics fm(fontOf(dc));
    return {fm.horizontalAdvance(text), fm.height()};
}

} // namespace tl
