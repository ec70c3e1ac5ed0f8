#pragma once
// The batch run: every picture of the image basket, in basket order, is read, taken as the
// working picture, put through the function basket's steps and saved into the destination folder
// under the generic name and its basket position, with a report of every picture. The window
// hands the run its controls' values once at the start and, through BatchHost, shows what the
// run says; nothing here touches a widget, so the run is tested and measured without a window.
//
// The run overlaps its pictures when asked: the decoder program reads picture i + 1 while the
// steps of picture i run, and picture i - 1 is encoded and written on a worker thread meanwhile.
// The outputs and the report are the same, byte for byte, as those of a run one picture after
// another; report lines wait for the save before them.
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
};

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
    // Lets pending window events run (a Stop, a repaint), at the start of every picture.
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
    Stopped,   // Stop ended the run between two pictures
};

struct BatchOptions {
    bool overlap = true;  // decode ahead and encode behind on other threads
    bool isolated = true; // decode in the decoder program (false: in this process, for tests)
};

class BatchRun {
public:
    BatchRun(WorkbenchState& state, BatchHost& host, BatchOptions options = {});
    ~BatchRun();
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // The whole run: the start checks, then every picture, then the workbench put back and the
    // destination opened when asked. `hooks` are the step dispatcher's (pending events inside
    // every step, Swap RGB's check boxes, the live preview box's size).
    BatchEnd Run(const BatchSettings& settings, const StepHooks& hooks);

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
