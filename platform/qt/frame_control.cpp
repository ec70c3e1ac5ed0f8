/*
 * Draws frame controls by turning the type and style flags into a QStyleOption and asking the
 * application's current Qt style to paint it into the context's image, clipped to its draw bounds.
 * The style bits set the enabled, sunken and on/off states used by every kind.
 */
#include "platform/qt/frame_control.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace tl {

bool DrawFrameControl(DeviceContext& dc, const Rect& rc, uint32_t type, uint32_t style) {
    // Nothing is drawn without an image, with an empty rectangle, or without an application style.
    if (!dc.image || dc.image->isNull() || IsRectEmpty(rc)) return false;
    QStyle* st = QApplication::style();
    if (!st) return false;
    QPainter p(dc.image);
    const Rect b = dc.drawBounds();
    p.setClipRect(QRect(b.left, b.top, b.right - b.left, b.bottom - b.top));
    QStyleOption opt;
    opt.rect = QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    opt.palette = QApplication::palette();
    opt.state = QStyle::State_None;
    if (!(style & DFCS_INACTIVE)) opt.state |= QStyle::State_Enabled;
    if (style & DFCS_PUSHED) opt.state |= QStyle::State_Sunken;
    // Every control gets On or Off, so a check box or radio button shows unchecked unless
    // DFCS_CHECKED is set.
    opt.state |= (style & DFCS_CHECKED) ? QStyle::State_On : QStyle::State_Off;
    switch (type) {
    case DFC_BUTTON: {
        const uint32_t kind = style & 0xFF;
        // DFCS_BUTTONPUSH is tested first. Otherwise the low four bits pick a radio button (4),
        // and any other value, including 0, draws a check box.
        if (kind & DFCS_BUTTONPUSH) {
            QStyleOptionButton bo;
            static_cast<QStyleOption&>(bo) = opt;
            if (!(style & DFCS_PUSHED)) bo.state |= QStyle::State_Raised;
            st->drawControl(QStyle::CE_PushButtonBevel, &bo, &p);
        } else if ((kind & 0x0F) == DFCS_BUTTONRADIO) {
            st->drawPrimitive(QStyle::PE_IndicatorRadioButton, &opt, &p);
        } else {
            st->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p);
        }
        return true;
    }
    case DFC_SCROLL: {
        static const QStyle::PrimitiveElement arrows[] = {
            QStyle::PE_IndicatorArrowUp, QStyle::PE_IndicatorArrowDown,
            QStyle::PE_IndicatorArrowLeft, QStyle::PE_IndicatorArrowRight};
        const uint32_t which = style & 0x0F;
        // Only the four arrow values 0 to 3 index the table; higher values draw nothing and return
        // false.
        if (which > 3) return false;
        st->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &p);
        st->drawPrimitive(arrows[which], &opt, &p);
        return true;
    }
    case DFC_CAPTION: {
        static const QStyle::StandardPixmap buttons[] = {
            QStyle::SP_TitleBarCloseButton, QStyle::SP_TitleBarMinButton,
            QStyle::SP_TitleBarMaxButton, QStyle::SP_TitleBarNormalButton,
            QStyle::SP_TitleBarContextHelpButton};
        const uint32_t which = style & 0x0F;
        if (which > 4) return false;
        st->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &p);
        // The caption icon is painted over a tool-button panel and scaled to the full rectangle.
        st->standardIcon(buttons[which]).paint(&p, opt.rect);
        return true;
    }
    case DFC_MENU: {
        st->drawPrimitive(QStyle::PE_IndicatorArrowRight, &opt, &p);
        return true;
    }
    default:
        return false;
    }
}

} // namespace tl
