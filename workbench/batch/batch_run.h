#pragma once
// The batch run: every picture of the image basket, in basket order, is read, taken as the
// working picture, put through the function basket's steps and saved into the destination folder
// under the generic name and its basket position, with a report of every picture. The window
// hands the run its controls' values once at the start and, through BatchHost, shows what the
// run says; nothing here touches a widget, so the run is tested and measured without a window.
//
// Several pictures are in flight at once, one a worker (workers follow the machine's cores, one
// left for the window, unless the person sets their number): each is read by its worker's own
// decoder, put through the steps on its own working picture and saved by that worker, while the
// window's thread shows what is done and answers Stop. The outputs and the report are the same,
// byte for byte, as those of a run one picture after another: a picture's lines appear once
// every picture before it is done, steps that draw from the shared random sequence run picture
// after picture in basket order, and a Stop leaves only whole pictures from the basket's start.
// The pictures in flight keep within half of the machine's memory (batch_memory.h).
#include "workbench/batch/output_paths.h"
#include "workbench/steps/function_step.h"
#include "workbench/steps/step_dispatcher.h"
#include "workbench/user_message.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tl {

struct WorkbenchState;

// The run's inputs, read from the controls once when "Batch All >>" is pressed.
struct BatchSettings {
    std::vector<std::string> paths;  // the image basket's full paths, in basket order
    std::string destinationText;     // txtDestination
    std::string formatText;          // cboFormat's text; empty when no entry is selected
    int32_t formatPosition = -1;     // cboFormat's selected position, 0 to 17
    std::string genericName;         // txtName, exactly as typed
    bool overwrite = false;          // chkOverwrite not clear
    std::vector<FunctionStep> steps; // the function basket, top to bottom
    int32_t workers = 0;             // pictures at once; 0 for as many as BatchWorkers() gives
};

// The most pictures at once a person may ask for.
inline constexpr int32_t kMaxBatchWorkers = 64;
// The workers a run uses for the setting: the setting itself, up to kMaxBatchWorkers; for 0 (or
// anything out of range), one a core this program may run on, less one left for the window,
// and at least one.
int32_t BatchWorkers(int32_t setting);

// What the run asks of its window.
class BatchHost {
public:
    virtual ~BatchHost() = default;
    // A start check refused the run.
    virtual void ShowMessage(const UserMessage& message) = 0;
    // DestFolder of the settings.
    virtual void StoreDestination(const std::string& destination) = 0;
    // The report: replaced by the header, then lines added at its end.
    virtual void ReplaceReport(const std::string& text) = 0;
    virtual void AppendReport(const std::string& text) = 0;
    virtual void ShowProgress(int32_t maximum) = 0;
    virtual void SetProgress(int32_t value) = 0;
    virtual void HideProgress() = 0;
    // Lets pending window events run (a Stop, a repaint), every few milliseconds of the run.
    virtual void PendingEvents() = 0;
    virtual bool StopRequested() = 0;
    // The run has cleared BatchRunning: the workbench goes back on the sample picture, the
    // function basket's chain is recomputed on it and the live preview repainted.
    virtual void PutBackSample() = 0;
    // "Show destination folder when Finished", read at the end; then the folder is opened.
    virtual bool ShowDestinationAsked() = 0;
    // False when nothing could show it (no file manager, say).
    virtual bool OpenFolder(const std::string& destination) = 0;
};

enum class BatchEnd {
    Refused,   // a start check showed its message; nothing else happened
    Completed, // every picture was taken
    Stopped,   // Stop ended the run, after the pictures it had begun that it kept
};

struct BatchOptions {
    bool isolated = true; // decode in the decoder program (false: in this process, for tests)
    // The memory the run may take in all; 0 for its share of the machine's (BatchMemoryShare).
    uint64_t memory = 0;
    // How long one picture's read may take, in milliseconds; 0 for the loader's own (30 s).
    int32_t loadTimeout = 0;
    // The decoder program to read with (tests run their own); empty for ours.
    std::string decoderProgram{};
};

// What the last run did, for tests and the benchmark.
struct BatchRunStats {
    int32_t workers = 0;     // the workers that took pictures
    size_t peakInFlight = 0; // the most pictures in flight at once
};

class BatchRun {
public:
    BatchRun(WorkbenchState& state, BatchHost& host, BatchOptions options = {});
    ~BatchRun();
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // The whole run: the start checks, then every picture, then the workbench put back and the
    // destination opened when asked. Of the step dispatcher's `hooks`, Swap RGB's check boxes are
    // read once at the start and the live preview box's size is used; pending events run on the
    // calling thread while the workers run the steps.
    BatchEnd Run(const BatchSettings& settings, const StepHooks& hooks);

    const BatchRunStats& stats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The start checks' messages.
namespace batch_messages {
inline const UserMessage kNoFiles{"No File(s) selected for Batch Processing!", "Tessaloom",
                                  MessageIcon::Information};
inline const UserMessage kInvalidFolder{"Invalid Folder Path", "", MessageIcon::Information};
inline const UserMessage kNoFormat{"Please specify a file format for all the processed file(s)!",
                                   "", MessageIcon::Information};
inline const UserMessage kNameLeavesFolder{
    "The generic name may not contain \"/\"! Please choose another generic name.", "Tessaloom",
    MessageIcon::Information};
// An output would replace a basket file, or be made where a basket path leads.
UserMessage OutputOverBasketFile(const OutputOverBasket& hit);
} // namespace batch_messages

} // namespace tl
