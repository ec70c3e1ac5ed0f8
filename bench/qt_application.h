#pragma once
// The one QApplication of the benchmark program, on the offscreen platform, made by the first
// benchmark that shows a widget.
#include <QApplication>

namespace tl::bench {

inline void ensureQtApplication() {
    static int argc = 1;
    static char name[] = "tessaloom_bench";
    static char* argv[] = {name, nullptr};
    static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    (void)offscreen;
}

} // namespace tl::bench
