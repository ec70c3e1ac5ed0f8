#pragma once
// The batch run as fBatch shows it: the report in RTF (added at its end, whatever the user has
// selected, the newest line kept in view), the progress bar pb over status panel 2, the start
// checks' message boxes, the settings' DestFolder, Stop, the workbench put back on the sample
// picture and the destination folder opened through the shell.
#include "workbench/batch/batch_run.h"

namespace tl {

class fBatch;

// The controls' values the run takes once at its start.
BatchSettings BatchSettingsOf(fBatch& window);

class BatchWindowHost : public BatchHost {
public:
    explicit BatchWindowHost(fBatch& window) : window_(window) {}

    void ShowMessage(const UserMessage& message) override;
    void StoreDestination(const std::string& destination) override;
    void ReplaceReport(const std::string& text) override;
    void AppendReport(const std::string& text) override;
    void ShowProgress(int32_t maximum) override;
    void SetProgress(int32_t value) override;
    void HideProgress() override;
    void PendingEvents() override;
    bool StopRequested() override;
    void PutBackSample() override;
    bool ShowDestinationAsked() override;
    bool OpenFolder(const std::string& destination) override;

private:
    fBatch& window_;
};

} // namespace tl
