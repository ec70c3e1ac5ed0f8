#include "workbench/windows/startup.h"

#include "../fakes.h"
#include "workbench/windows/batch_window.h"
#include "workbench/windows/picture_box.h"
#include "workbench/windows/splash_window.h"
#include "workbench/windows/startup_windows.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

namespace tl {
namespace {

using test::CallLog;

// Records what the routine does to the windows, in the same log as the services.
class RecordingTarget : public StartupTarget {
public:
    explicit RecordingTarget(CallLog& log) : log_(log) {}
    void LoadMainWindow() override { log_.push_back("LoadMainWindow()"); }
    void CloseAll() override { log_.push_back("CloseAll()"); }
    void MaximizeMainWindow() override { log_.push_back("MaximizeMainWindow()"); }
    void SizeMainWindow(int32_t w, int32_t h) override {
        log_.push_back("SizeMainWindow(" + std::to_string(w) + "," + std::to_string(h) + ")");
    }
    void SetDialogFolder(const std::string& folder) override {
        log_.push_back("SetDialogFolder(" + folder + ")");
    }
    void ShowMainWindow() override { log_.push_back("ShowMainWindow()"); }
    void CloseSplash() override { log_.push_back("CloseSplash()"); }

private:
    CallLog& log_;
};

struct StartUpCase {
    const char* what;
    int16_t maximized;
    bool firstCopy;
    CallLog expected;
};

TEST(StartUp, RunsItsStepsInOrder) {
    const StartUpCase cases[] = {
        {"normal size",
         0,
         true,
         {"LoadStartupConfig()", "LoadMainWindow()", "Acquire()", "SizeMainWindow(9000,6000)",
          "SetDialogFolder(  /home/ann/lists)", "ShowMainWindow()", "CloseSplash()"}},
        {"maximized",
         -1,
         true,
         {"LoadStartupConfig()", "LoadMainWindow()", "Acquire()", "MaximizeMainWindow()",
          "SetDialogFolder(  /home/ann/lists)", "ShowMainWindow()", "CloseSplash()"}},
        {"any non-zero value is maximized",
         7,
         true,
         {"LoadStartupConfig()", "LoadMainWindow()", "Acquire()", "MaximizeMainWindow()",
          "SetDialogFolder(  /home/ann/lists)", "ShowMainWindow()", "CloseSplash()"}},
        {"second copy",
         0,
         false,
         {"LoadStartupConfig()", "LoadMainWindow()", "Acquire()",
          "MsgBox(Tessaloom is already running!|information|)", "CloseAll()"}},
    };
    for (const StartUpCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::Fakes fakes;
        test::FakeStore store(fakes.log);
        store.stored.WindowWidth = 9000;
        store.stored.WindowHeight = 6000;
        store.stored.Maximized = c.maximized;
        store.stored.DialogFolder.assign("  /home/ann/lists"); // leading blanks stay
        store.script.expect("LoadStartupConfig()");
        fakes.singleCopy.script.expect("Acquire()", c.firstCopy);
        if (!c.firstCopy)
            fakes.messages.expect(QStringLiteral("Tessaloom is already running!"),
                                  MessageIcon::Information);
        RecordingTarget target(fakes.log);
        StartupConfig config;
        StartUp(store, config, fakes.singleCopy, fakes.messages, target);
        EXPECT_EQ(fakes.log, c.expected);
        EXPECT_EQ(config, store.stored);
    }
}

// The routine with the real windows: a splash, a main window and fake services.
class StartupWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.stored = defaultStartupConfig("/nonexistent");
        store.stored.WindowWidth = 15 * 700;
        store.stored.WindowHeight = 15 * 520;
        store.stored.DialogFolder.assign("/home/ann/lists   ");
        store.script.expect("LoadStartupConfig()");
    }

    void run() { StartUp(store, config, fakes.singleCopy, fakes.messages, windows); }

    test::Fakes fakes;
    test::FakeStore store{fakes.log};
    StartupConfig config;
    int ended = 0;
    fSplash splash{[] {}};
    StartupWindows windows{splash, fakes.services, config, store, [this] { ++ended; }};
};

TEST_F(StartupWindowsTest, FirstCopyShowsThePlacedMainWindowAndClosesTheSplash) {
    fakes.singleCopy.script.expect("Acquire()", true);
    splash.show();
    run();
    fBatch* main = windows.mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->outerSize(), QSize(700, 520));
    EXPECT_EQ(main->CD.InitDir, "/home/ann/lists");
    EXPECT_TRUE(splash.unloaded());
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(ended, 0);

    // Closing the main window stores the settings and ends the program.
    store.script.expect("SaveStartupConfig()");
    main->close();
    EXPECT_EQ(ended, 1);
    ASSERT_TRUE(store.saved);
    EXPECT_EQ(store.saved->WindowWidth, 15 * 700);
}

TEST_F(StartupWindowsTest, SecondCopyEndsWithoutShowingOrWritingAnything) {
    fakes.singleCopy.script.expect("Acquire()", false);
    fakes.messages.expect(QStringLiteral("Tessaloom is already running!"),
                          MessageIcon::Information);
    splash.show();
    run(); // the fake store fails the test if the settings are saved
    EXPECT_EQ(windows.mainWindow(), nullptr);
    EXPECT_TRUE(splash.unloaded());
    EXPECT_EQ(ended, 1);
}

TEST_F(StartupWindowsTest, StoredSizesBelowTheMinimumAreRaised) {
    store.stored.WindowWidth = -30;
    store.stored.WindowHeight = 15 * 300;
    fakes.singleCopy.script.expect("Acquire()", true);
    run();
    EXPECT_EQ(windows.mainWindow()->outerSize(), QSize(500, 400));
    store.script.expect("SaveStartupConfig()");
    windows.mainWindow()->close();
}

TEST(Splash, TimerRunsTheRoutineOnce) {
    int runs = 0;
    fSplash splash([&] { ++runs; });
    EXPECT_EQ(splash.tSplash.interval(), 500);
    splash.Form_Load();
    EXPECT_TRUE(splash.isVisible());
    EXPECT_TRUE(splash.tSplash.isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 3000));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(splash.tSplash.isActive()); // it cannot fire again
    splash.Unload();
}

TEST(Splash, ClosesBeforeTheTimerAndTheRoutineNeverRuns) {
    struct Way {
        const char* what;
        void (*close)(fSplash&);
    };
    const Way ways[] = {
        {"double click on the picture",
         [](fSplash& s) { QTest::mouseDClick(s.picSplash, Qt::LeftButton); }},
        {"focus moves to another window of the program",
         [](fSplash& s) {
             QWidget other;
             emit qApp->focusChanged(s.picSplash, &other);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        int runs = 0, unloaded = 0;
        fSplash splash([&] { ++runs; });
        QObject::connect(&splash, &fSplash::Unloaded, [&] { ++unloaded; });
        splash.Form_Load();
        way.close(splash);
        EXPECT_FALSE(splash.isVisible());
        EXPECT_FALSE(splash.tSplash.isActive());
        EXPECT_EQ(unloaded, 1);
        splash.tSplash_Timer(); // a tick already queued does nothing
        EXPECT_EQ(runs, 0);
    }
}

TEST(Splash, StaysWhenTheUserSwitchesToAnotherApplication) {
    fSplash splash([] {});
    splash.Form_Load();
    emit qApp->focusChanged(splash.picSplash, nullptr);
    EXPECT_TRUE(splash.isVisible());
    QTest::mouseClick(splash.picSplash, Qt::LeftButton); // a single click on the picture
    EXPECT_TRUE(splash.isVisible());
    splash.Unload();
}

TEST(Splash, AnErrorEndsTheRoutineAndTheSplash) {
    fSplash splash([] { throw std::runtime_error("disk gone"); });
    splash.Form_Load();
    splash.tSplash_Timer();
    EXPECT_TRUE(splash.unloaded());
}

} // namespace
} // namespace tl
