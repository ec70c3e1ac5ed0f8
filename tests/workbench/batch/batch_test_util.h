#pragma once
// The batch run's tests: a recording host, pictures whose every pixel tells which file and
// place it came from, and the outputs read back.
#include "tests/workbench/workbench_files.h"
#include "workbench/batch/batch_run.h"
#include "workbench/state/workbench_state.h"

#include <QImage>
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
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

// Every file of a folder: its name and its bytes.
inline std::map<std::string, std::string> contents(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        files[e.path().filename()] = readFile(e.path());
    return files;
}

// The same files, byte for byte (named, not printed, where they differ).
inline void expectSameFiles(const std::map<std::string, std::string>& got,
                            const std::map<std::string, std::string>& want) {
    std::vector<std::string> gotNames, wantNames;
    for (const auto& [name, bytes] : got) gotNames.push_back(name);
    for (const auto& [name, bytes] : want) wantNames.push_back(name);
    ASSERT_EQ(gotNames, wantNames);
    for (const auto& [name, bytes] : want) EXPECT_TRUE(got.at(name) == bytes) << name;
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
    void SetProgress(int32_t value) override { progress.push_back(value); }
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

    // The bar counts the pictures done, in basket order, from 0: it never stands still or goes
    // back, and ends at `done`.
    bool progressCountsUpTo(int32_t done) const {
        if (progress.empty() || progress.front() != 0 || progress.back() != done) return false;
        return std::adjacent_find(progress.begin(), progress.end(), std::greater_equal<>()) ==
               progress.end();
    }

    std::vector<UserMessage> messages;
    std::vector<std::string> log; // every call but SetProgress, in order
    std::vector<int32_t> progress;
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
