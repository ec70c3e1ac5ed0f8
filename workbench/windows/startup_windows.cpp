#include "workbench/windows/startup_windows.h"

#include "platform/qt/message_box.h"
#include "workbench/windows/batch_window.h"
#include "workbench/windows/splash_window.h"
#include "workbench/windows/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace tl {

namespace {
// A stored length in twips as pixels, at most `available` (the screen's area less its panels);
// the window's own minimum size raises a length below it.
int storedPixels(int32_t twips, int available) {
    return std::clamp(pixelsOfTwips(twips), 1, std::max(available, 1));
}
} // namespace

StartupWindows::StartupWindows(fSplash& splash, const Services& services, StartupConfig& config,
                               StartupConfigStore& store, std::function<void()> endProgram)
    : splash_(splash), services_(services), config_(config), store_(store),
      endProgram_(std::move(endProgram)) {
    // Messages of the start-up (a damaged settings file, a second copy) belong to the start-up
    // window; once the main window shows, to the main window.
    services_.messages.setOwner(&splash_);
    splashUnloaded_ = QObject::connect(&splash_, &fSplash::Unloaded, &splash_, [this] {
        if (!main_ || !main_->isVisible()) endProgram_();
    });
}

StartupWindows::~StartupWindows() {
    QObject::disconnect(splashUnloaded_);
}

void StartupWindows::LoadMainWindow() {
    main_ = std::make_unique<fBatch>(services_, config_, store_);
    QObject::connect(main_.get(), &fBatch::Unloaded, main_.get(), [this] { endProgram_(); });
    main_->Form_Load();
}

void StartupWindows::CloseAll() {
    main_.reset(); // never shown, so never closed: its settings are not written
    splash_.Unload();
}

void StartupWindows::MaximizeMainWindow() {
    main_->setWindowState(main_->windowState() | Qt::WindowMaximized);
}

void StartupWindows::SizeMainWindow(int32_t outerWidthTwips, int32_t outerHeightTwips) {
    // A stored size larger than the screen (a damaged or hand-made record) is brought inside
    // the screen the window opens on; what the window then has is what its close stores.
    const QScreen* screen = main_->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    constexpr int kLargest = 32767; // what the window system takes at all
    const QSize available = screen ? screen->availableGeometry().size() : QSize(kLargest, kLargest);
    main_->setOuterSize(QSize(storedPixels(outerWidthTwips, available.width()),
                              storedPixels(outerHeightTwips, available.height())));
}

void StartupWindows::SetDialogFolder(const std::string& folder) {
    main_->CD.InitDir = folder;
}

void StartupWindows::ShowMainWindow() {
    main_->show();
    services_.messages.setOwner(main_.get());
}

void StartupWindows::CloseSplash() {
    splash_.Unload();
}

} // namespace tl
