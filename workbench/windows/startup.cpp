/*
 * Runs the start-up steps in a fixed order on a StartupTarget. The settings are read and the main
 * window is loaded before the single-copy check; for a second copy the message shows, all windows
 * close and no later step runs.
 */
#include "workbench/windows/startup.h"

#include "platform/qt/message_box.h"
#include "platform/qt/single_copy_lock.h"
#include "workbench/state/startup_config.h"
#include "workbench/state/startup_config_file.h"

namespace tl {

void StartUp(StartupConfigStore& store, StartupConfig& config, SingleCopyLock& singleCopy,
             MessageBoxService& messages, StartupTarget& windows) {
    store.LoadStartupConfig(config);
    windows.LoadMainWindow();
    if (!singleCopy.Acquire()) {
        messages.MsgBox(QStringLiteral("Tessaloom is already running!"), MessageIcon::Information);
        windows.CloseAll();
        return;
    }
    // Any nonzero Maximized maximizes the window, and the stored width and height are then not
    // used.
    if (config.Maximized != 0)
        windows.MaximizeMainWindow();
    else
        windows.SizeMainWindow(config.WindowWidth, config.WindowHeight);
    windows.SetDialogFolder(config.DialogFolder.trimmedRight());
    windows.ShowMainWindow();
    windows.CloseSplash();
}

} // namespace tl
