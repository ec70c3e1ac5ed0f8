#include "workbench/windows/startup_windows.h"

#include "workbench/windows/batch_window.h"
#include "workbench/windows/splash_window.h"
#include "workbench/windows/twips.h"

#include <algorithm>

namespace tl {

namespace {
// A stored size in twips as pixels the window system can take; the window's own minimum-size
// rule raises a size below it.
int storedPixels(int32_t twips) {
    constexpr int kLargest = 32767;
    return std::clamp(pixelsOfTwips(twips), 1, kLargest);
}
} // namespace

StartupWindows::StartupWindows(fSplash& splash, const Services& services, StartupConfig& config,
                               StartupConfigStore& store, std::function<void()> endProgram)
    : splash_(splash), services_(services), config_(config), store_(store),
      endProgram_(std::move(endProgram)) {
    QObject::connect(&splash_, &fSplash::Unloaded, &splash_, [this] {
        if (!main_ || !main_->isVisible()) endProgram_();
    });
}

StartupWindows::~StartupWindows() = default;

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
    main_->setOuterSize(QSize(storedPixels(outerWidthTwips), storedPixels(outerHeightTwips)));
}

void StartupWindows::SetDialogFolder(const std::string& folder) {
    main_->CD.InitDir = folder;
}

void StartupWindows::ShowMainWindow() {
    main_->show();
}

void StartupWindows::CloseSplash() {
    splash_.Unload();
}

} // namespace tl
