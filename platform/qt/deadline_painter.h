#pragma once
// A paint device over an image that draws only until a deadline passes. Qt SVG renders a whole
// document in one call with no way to stop it; painting on this device instead, every drawing
// call is passed on to a painter over the image while time remains, and dropped after, so an
// enormous or slow document costs no more than the budget.
#include <QImage>
#include <QPaintDevice>
#include <chrono>
#include <memory>

namespace tl {

class DeadlinePaintEngine;

class DeadlinePaintDevice : public QPaintDevice {
public:
    DeadlinePaintDevice(QImage& image, std::chrono::steady_clock::time_point deadline);
    ~DeadlinePaintDevice() override;
    DeadlinePaintDevice(const DeadlinePaintDevice&) = delete;
    DeadlinePaintDevice& operator=(const DeadlinePaintDevice&) = delete;

    // True once a drawing call came after the deadline and was dropped.
    bool expired() const;
    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QImage& image_;
    std::unique_ptr<DeadlinePaintEngine> engine_;
};

} // namespace tl
