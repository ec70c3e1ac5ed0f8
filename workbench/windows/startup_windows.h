#pragma once
// The windows the start-up routine works on: the start-up window it closes and the main window
// it loads, places and shows. The program ends when the main window closes, and when the
// start-up window closes with no main window shown (a second copy, or the start-up window
// closed before its timer fired).
#include "workbench/services.h"
#include "workbench/windows/startup.h"

#include <QMetaObject>
#include <functional>
#include <memory>

namespace tl {

class fBatch;
class fSplash;
class StartupConfigStore;
struct StartupConfig;

class StartupWindows : public StartupTarget {
public:
    StartupWindows(fSplash& splash, const Services& services, StartupConfig& config,
                   StartupConfigStore& store, std::function<void()> endProgram);
    ~StartupWindows() override;

    void LoadMainWindow() override;
    void CloseAll() override;
    void MaximizeMainWindow() override;
    void SizeMainWindow(int32_t outerWidthTwips, int32_t outerHeightTwips) override;
    void SetDialogFolder(const std::string& folder) override;
    void ShowMainWindow() override;
    void CloseSplash() override;

    fBatch* mainWindow() const { return main_.get(); }

private:
    fSplash& splash_;
    Services services_;
    StartupConfig& config_;
    StartupConfigStore& store_;
    std::function<void()> endProgram_;
    std::unique_ptr<fBatch> main_;
    QMetaObject::Connection splashUnloaded_; // goes with this object, not with the splash
};

} // namespace tl
