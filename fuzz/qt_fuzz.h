#pragma once
// Start-up shared by the harnesses of the Qt picture and metafile loader: an offscreen
// application (metafiles draw text with Qt's fonts) and a short metafile time budget, so a slow
// input ends as a failure well before libFuzzer's own limit.
#include "platform/qt/metafile.h"

#include <QGuiApplication>
#include <chrono>
#include <cstdlib>

// fontconfig keeps the caches Qt's font database fills until the process ends; they are no
// leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace tl::fuzz {

inline void initQtFuzz(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    setMetafileTimeBudgetForTests(std::chrono::milliseconds(2000));
}

} // namespace tl::fuzz
