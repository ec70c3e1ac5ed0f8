/*
 * Checks DeadlinePaintDevice, which wraps a QImage together with a steady_clock deadline. One
 * scene is painted straight onto an image and again through the device. Before the deadline the
 * two images must match pixel for pixel. A deadline already past must leave the image blank and
 * report expired.
 */
#include "platform/qt/deadline_painter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

namespace tl {
namespace {

using Clock = std::chrono::steady_clock;

// A scene that leans on every kind of state the device passes on: transforms, clips set under
// different transforms, saved and restored, pens, brushes, hints, opacity and text.
void paintScene(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, 64, 48), QColor(10, 20, 30));
    // save and restore scope the transform, clip and opacity, so the line and text after them are
    // drawn untransformed and unclipped.
    p.save();
    p.translate(8, 4);
    p.rotate(12);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, 40, 30));
    p.setClipPath(clip);
    p.setPen(QPen(QColor(200, 40, 40), 3));
    p.setBrush(QColor(40, 200, 90));
    p.drawRect(QRectF(-5, -5, 30, 20));
    p.scale(1.5, 0.75);
    // Set after the scale, this clip must be combined with the ellipse clip set under the earlier
    // transform.
    p.setClipRect(QRectF(5, 5, 20, 20), Qt::IntersectClip);
    p.setOpacity(0.5);
    p.drawEllipse(QRectF(0, 0, 30, 30));
    p.restore();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(250, 250, 0));
    p.drawLine(QLineF(0, 47, 63, 20));
    p.drawPolyline(QPolygonF({QPointF(2, 2), QPointF(20, 10), QPointF(5, 30)}));
    p.setFont(QFont("Sans", 9));
    p.drawText(QPointF(30, 40), "Ab");
}

QImage blank() {
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

TEST(DeadlinePainter, InTimeEveryCallDrawsAsOnTheImageItself) {
    QImage direct = blank(), passed = blank();
    {
        QPainter p(&direct);
        paintScene(p);
    }
    // The deadline lies an hour ahead, so it is never reached while the scene is drawn.
    DeadlinePaintDevice device(passed, Clock::now() + std::chrono::hours(1));
    {
        QPainter p(&device);
        paintScene(p);
    }
    EXPECT_FALSE(device.expired());
    EXPECT_EQ(passed, direct);
    // Guards against a scene that draws nothing, which would make the equality above prove
    // nothing.
    EXPECT_NE(direct, blank());
}

TEST(DeadlinePainter, PastTheDeadlineNothingIsDrawn) {
    QImage img = blank();
    DeadlinePaintDevice device(img, Clock::now() - std::chrono::milliseconds(1));
    {
        QPainter p(&device);
        paintScene(p);
    }
    EXPECT_TRUE(device.expired());
    EXPECT_EQ(img, blank());
}

} // namespace
} // namespace tl
