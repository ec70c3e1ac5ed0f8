#pragma once
// StartUp, the start-up routine: reads the settings, loads the main window hidden, refuses a
// second copy of the program, places the main window, gives the list-file dialogs their folder,
// shows the main window and closes the start-up window. It runs once, from the start-up
// window's timer, and has no error handling of its own: a step that throws ends it there.
#include <cstdint>
#include <string>

namespace tl {

class MessageBoxService;
class SingleCopyLock;
class StartupConfigStore;
struct StartupConfig;

// What the routine does to the windows (StartupWindows in production).
class StartupTarget {
public:
    virtual ~StartupTarget() = default;
    // The main window is created hidden; its Initialize and Load handlers run.
    virtual void LoadMainWindow() = 0;
    // A second copy: the main window (its settings not written) and the start-up window close.
    virtual void CloseAll() = 0;
    virtual void MaximizeMainWindow() = 0;
    virtual void SizeMainWindow(int32_t outerWidthTwips, int32_t outerHeightTwips) = 0;
    virtual void SetDialogFolder(const std::string& folder) = 0;
    virtual void ShowMainWindow() = 0;
    virtual void CloseSplash() = 0;
};

void StartUp(StartupConfigStore& store, StartupConfig& config, SingleCopyLock& singleCopy,
             MessageBoxService& messages, StartupTarget& windows);

} // namespace tl
