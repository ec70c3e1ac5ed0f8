#pragma once
// A worker of the batch run: it takes pictures in basket order from the flight control and
// carries each out whole, read by its own decoder, put through the steps on its own working
// picture, filter and region, and encoded and saved, writing the picture's lines of the report.
// Workers share only the job, which nothing changes during the run.
#include "engine/image_io/image_loader.h"
#include "platform/core/file_io.h"
#include "platform/core/picture_box.h"
#include "workbench/batch/batch_flight.h"
#include "workbench/state/workbench_state.h"
#include "workbench/steps/step_dispatcher.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tl {

// The steps a picture takes in its turn, picture after picture in basket order: those from the
// first to the last that draw from the shared random sequence, or every step where one reads a
// field that the steps before it in the picture leave as it was, while a later step sets it
// (so the picture starts from what the picture before it left).
struct RelaySteps {
    size_t first = 0, last = 0; // inclusive
    bool carry = false;         // the fields are handed on from picture to picture
    bool random = false;        // a step draws from the shared random sequence
};
std::optional<RelaySteps> RelayStepsOf(const std::vector<FunctionStep>& steps, BoxSize previewBox);

// What every worker reads, the same for the whole run.
struct BatchJob {
    std::vector<std::string> paths;
    std::vector<FunctionStep> steps;
    std::string genericName;
    bool overwrite = false;
    // The destination opened once, when it was checked: every output is made in it, whatever
    // becomes of its path during the run.
    std::shared_ptr<const Folder> folder;
    std::string extension;
    int16_t position = 0;
    StepFields start; // the window's fields when the run began
    StepHooks hooks;  // Swap RGB's boxes as they stood then, the live preview box; no events
    std::optional<RelaySteps> relay;
    bool isolated = true;
    int32_t loadTimeout = 0;    // milliseconds; 0 for the loader's own
    std::string decoderProgram; // empty for ours
};

// The decoders a run's workers leave when they end are kept for the workers of the next run, until
// this lets them go (the run's end arranges it, with its buffers; see PoolForRun).
void LetKeptDecodersGo();
// How many are kept now (tests).
size_t KeptDecoders();

class BatchWorker {
public:
    BatchWorker(const BatchJob& job, FlightControl& flight, size_t id);
    BatchWorker(const BatchWorker&) = delete;
    BatchWorker& operator=(const BatchWorker&) = delete;

    // Takes and carries out pictures until none is left or the run stops.
    void Run();

private:
    void picture(size_t i, PictureOutcome& out);
    // What became of a picture read: in the working picture, dropped (the run stopped, or
    // memory never made room for it), or too large for the engine.
    enum class Took { Taken, Dropped, TooLarge };
    // Reads picture i and, when it is read, takes it in (`took`).
    bool load(size_t i, std::string& reason, std::string& damage, Took& took);
    // Takes a width x height picture in once the run's memory has room for it and its steps.
    Took takeIn(size_t i, int32_t width, int32_t height, const std::function<bool()>& take);
    // Gives back what the last picture left: its pixels, its box, the decoder's block.
    void shed();
    // Gives back everything once no picture is left, on the worker's own thread: the workers'
    // buffers then go back side by side, while the last pictures are still being finished, not
    // one after another once the run is over. Its decoder is kept for the next run.
    void release();
    std::unique_ptr<AsyncImageLoader> newLoader() const;
    // Only a loader of the kind every default run makes is kept for the next run.
    bool keepsDecoder() const;

    const BatchJob& job_;
    FlightControl& flight_;
    const size_t id_;
    std::unique_ptr<AsyncImageLoader> loader_;
    std::unique_ptr<WorkbenchState> state_;
    Bitmap32 loaded_; // a picture read in this process, its storage kept for the next one
    PictureBox box_;  // the picture handed to the encoder, likewise
    uint64_t kept_ = 0;
};

} // namespace tl
