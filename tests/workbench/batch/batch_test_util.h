#pragma once
// The batch run's tests: a recording host, pictures whose every pixel tells which file and
// place it came from, and the outputs read back.
#include "tests/workbench/workbench_files.h"
#include "workbench/batch/batch_run.h"
#include "workbench/state/workbench_state.h"

#include <QImage>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tl::test {

// Blue = x * 9 + seed, green = y * 7, red = 200 - seed: files with distinct seeds differ
// everywhere, so a copy of the wrong picture shows.
inline QImage seededPicture(int w, int h, int seed) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(200 - seed, y * 7, x * 9 + seed));
    return img;
}
inline bool writeSeeded(const std::string& path, int w, int h, int seed, const char* format) {
    return seededPicture(w, h, seed).save(QString::fromStdString(path), format);
}

// Every channel of every pixel turned into 255 minus itself: what a Negative step gives.
inline QImage negative(QImage img) {
    img.invertPixels();
    return img.convertToFormat(QImage::Format_RGB32);
}

// The pixels of a file read by Qt, as opaque RGB32; a null image when it cannot be read.
inline QImage readBack(const std::string& path) {
    QImage img(QString::fromStdString(path));
    return img.isNull() ? img : img.convertToFormat(QImage::Format_RGB32);
}

inline FunctionStep stepOf(std::string name, int32_t id, std::array<int32_t, 3> params = {}) {
    FunctionStep s;
    s.name = std::move(name);
    s.FunctionId = id;
    s.Params = params;
    return s;
}
inline FunctionStep negativeStep() {
    return stepOf("Negative", 51);
}

// Records every call in order; the report is kept exactly as the run wrote it.
class RecordingHost : public BatchHost {
public:
    explicit RecordingHost(WorkbenchState& state) : state_(state) {}

    void ShowMessage(const UserMessage& m) override {
        messages.push_back(m);
        log.push_back("message");
    }
    void StoreDestination(const std::string& d) override {
        stored = d;
        log.push_back("store " + d);
    }
    void ReplaceReport(const std::string& text) override {
        report = text;
        log.push_back("header");
    }
    void AppendReport(const std::string& text) override { report += text; }
    void ShowProgress(int32_t maximum) override {
        log.push_back("show " + std::to_string(maximum));
    }
    void SetProgress(int32_t value) override { log.push_back("progress " + std::to_string(value)); }
    void HideProgress() override { log.push_back("hide"); }
    void PendingEvents() override {
        if (onEvents) onEvents();
    }
    bool StopRequested() override { return stop; }
    void PutBackSample() override {
        log.push_back(state_.BatchRunning ? "put back while running" : "put back");
        state_.picture.SetPicture(sample);
        state_.picture.handToEngine();
    }
    bool ShowDestinationAsked() override { return showDestination; }
    bool OpenFolder(const std::string& d) override {
        log.push_back("open " + d);
        return folderOpens;
    }

    std::vector<UserMessage> messages;
    std::vector<std::string> log;
    std::string report;
    std::string stored;
    bool stop = false;
    bool showDestination = false;
    bool folderOpens = true; // what OpenFolder answers
    std::function<void()> onEvents;
    Bitmap32 sample{3, 2};

private:
    WorkbenchState& state_;
};

} // namespace tl::test
