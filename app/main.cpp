// Tessaloom: the start-up window is shown first; its timer runs the start-up routine, which
// loads and shows the main window. The program ends when the main window closes, or when the
// start-up window closes with no main window shown.
#include "platform/qt/file_dialog.h"
#include "platform/qt/message_box.h"
#include "platform/qt/pending_events.h"
#include "platform/qt/program_folder.h"
#include "platform/qt/shell.h"
#include "platform/qt/single_copy_lock.h"
#include "ui/colour_picker.h"
#include "workbench/services.h"
#include "workbench/state/startup_config.h"
#include "workbench/state/startup_config_file.h"
#include "workbench/windows/browse.h"
#include "workbench/windows/splash_window.h"
#include "workbench/windows/startup.h"
#include "workbench/windows/startup_windows.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessaloom"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSALOOM_VERSION));
    // The program decides itself when it ends (see StartupWindows).
    app.setQuitOnLastWindowClosed(false);

    const std::string folder = tl::programFolder();
    tl::QtMessageBoxService messages;
    tl::QtFileDialogService fileDialogs;
    tl::QtShellService shell;
    tl::FileSingleCopyLock singleCopy(folder, tl::defaultLockFolder());
    tl::QtPendingEvents pendingEvents;
    tl::BrowseFolderChooser folderChooser(messages);
    tl::fGradient colourPicker; // kept hidden between uses
    const tl::Services services{messages,      fileDialogs,   shell,        singleCopy,
                                pendingEvents, folderChooser, colourPicker, folder};

    tl::StartupConfig config;
    tl::StartupConfigFile store(folder, tl::userConfigFolder(), messages);

    std::unique_ptr<tl::StartupWindows> windows;
    tl::fSplash splash([&] { tl::StartUp(store, config, singleCopy, messages, *windows); });
    windows = std::make_unique<tl::StartupWindows>(splash, services, config, store,
                                                   [] { QCoreApplication::quit(); });
    splash.Form_Load();
    return app.exec();
}
