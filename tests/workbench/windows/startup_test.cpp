#include "workbench/windows/startup.h"

#include "../fakes.h"
#include "platform/qt/file_dialog.h"
#include "workbench/windows/batch_window.h"
#include "workbench/windows/browse.h"
#include "workbench/windows/picture_box.h"
#include "workbench/windows/splash_window.h"
#include "workbench/windows/startup_windows.h"
#include "workbench/windows/step1_page.h"
#include "workbench/windows/step2_page.h"
#include "workbench/windows/step3_page.h"
#include "workbench/windows/toolbar.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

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
    EXPECT_EQ(fakes.messages.owner(), main); // later messages open over the main window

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

TEST(StartupWindows, StoredSizesLargerThanTheScreenAreBroughtInside) {
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    constexpr int32_t kHuge = std::numeric_limits<int32_t>::max();
    const struct {
        int32_t width, height;
        QSize outer;
    } cases[] = {
        {kHuge, kHuge, available},
        {kHuge, 15 * 450, QSize(available.width(), 450)},
        {15 * 600, available.height() * 15 + 15, QSize(600, available.height())},
        // A first start's size, so the record of a first start too.
        {15 * 960, 15 * 720, QSize(960, 720).boundedTo(available)},
    };
    const StartupConfig firstStart = defaultStartupConfig("/nonexistent");
    ASSERT_EQ(QSize(firstStart.WindowWidth, firstStart.WindowHeight), QSize(15 * 960, 15 * 720));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        test::Fakes f;
        test::FakeStore s(f.log);
        s.stored = defaultStartupConfig("/nonexistent");
        s.stored.WindowWidth = c.width;
        s.stored.WindowHeight = c.height;
        s.script.expect("LoadStartupConfig()");
        f.singleCopy.script.expect("Acquire()", true);
        StartupConfig read;
        fSplash sp{[] {}};
        StartupWindows w{sp, f.services, read, s, [] {}};
        StartUp(s, read, f.singleCopy, f.messages, w);
        EXPECT_EQ(w.mainWindow()->outerSize(), c.outer);
        // What the window has is what its close stores, so the next start is an ordinary one.
        s.script.expect("SaveStartupConfig()");
        w.mainWindow()->close();
        EXPECT_EQ(s.saved->WindowWidth, c.outer.width() * 15);
        EXPECT_EQ(s.saved->WindowHeight, c.outer.height() * 15);
    }
}

// The program started on these services as main starts it, its settings in a fake store; a
// second copy stops at the single-copy lock.
struct StartedProgram {
    StartedProgram(const Services& services, test::Fakes& fakes, MessageBoxService& messages,
                   bool firstCopy)
        : store(fakes.log) {
        store.stored = defaultStartupConfig("/nonexistent");
        store.script.expect("LoadStartupConfig()");
        fakes.singleCopy.script.expect("Acquire()", firstCopy);
        splash.show();
        windows = std::make_unique<StartupWindows>(splash, services, config, store, [] {});
        StartUp(store, config, fakes.singleCopy, messages, *windows);
    }
    test::FakeStore store;
    StartupConfig config;
    fSplash splash{[] {}};
    std::unique_ptr<StartupWindows> windows;
};

// Qt's message boxes as the program shows them: during start-up over the start-up window, then
// over the main window.
TEST(StartupWindows, MessagesOpenOverTheWindowTheyBelongTo) {
    for (const bool firstCopy : {false, true}) {
        SCOPED_TRACE(firstCopy);
        test::Fakes fakes;
        QtMessageBoxService messages;
        std::vector<std::pair<QString, QWidget*>> shown;
        messages.runModal = [&](QMessageBox& box) {
            shown.emplace_back(box.text(), box.parentWidget());
        };
        const Services services{
            messages,           fakes.fileDialogs,           fakes.shell,
            fakes.singleCopy,   fakes.pendingEvents,         fakes.folderChooser,
            fakes.colourPicker, fakes.services.programFolder};
        StartedProgram program(services, fakes, messages, firstCopy);
        if (!firstCopy) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].second, &program.splash);
            continue;
        }
        // The help page is missing below this program's folder.
        fBatch& main = *program.windows->mainWindow();
        QTest::mouseClick(main.cmdHelp, Qt::LeftButton);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].first, QStringLiteral("Help Files are Missing! Please Re-install "
                                                 "Tessaloom Again"));
        EXPECT_EQ(shown[0].second, &main);
        program.store.script.expect("SaveStartupConfig()");
        main.close();
    }
}

// The list files' open dialogs and the folder chooser as the program shows them: over the main
// window, whichever window is active.
TEST(StartupWindows, DialogsOpenOverTheMainWindow) {
    test::Fakes fakes;
    QtFileDialogService fileDialogs;
    BrowseFolderChooser folderChooser(fakes.messages);
    std::vector<std::pair<std::string, QWidget*>> shown;
    fileDialogs.runModal = [&](QFileDialog& d) {
        shown.emplace_back(d.acceptMode() == QFileDialog::AcceptOpen ? "open" : "save",
                           d.parentWidget());
    };
    folderChooser.runModal = [&](QDialog& d) {
        shown.emplace_back("folder", d.parentWidget());
        d.show(); // centred on the window it belongs to, kept with it
        if (QWidget* parent = d.parentWidget()) {
            EXPECT_EQ(d.windowHandle()->transientParent(), parent->windowHandle());
            EXPECT_TRUE(parent->frameGeometry().contains(d.frameGeometry().center()));
        }
        d.reject();
    };
    const Services services{
        fakes.messages,      fileDialogs,   fakes.shell,        fakes.singleCopy,
        fakes.pendingEvents, folderChooser, fakes.colourPicker, fakes.services.programFolder};
    StartedProgram program(services, fakes, fakes.messages, /*firstCopy=*/true);
    fBatch& main = *program.windows->mainWindow();
    ASSERT_TRUE(main.isVisible());
    QWidget other; // another window of the program is the active one
    other.show();
    QApplication::setActiveWindow(&other);

    main.Frame_step1->TBSelected->button(3)->click(); // a picture list
    main.Frame_step2->TBTray->button(4)->click();     // a function list
    main.Frame_step3->cmdBrowse->click();
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, QWidget*>>{
                         {"open", &main}, {"open", &main}, {"folder", &main}}));
    program.store.script.expect("SaveStartupConfig()");
    main.close();
}

// The program's start as main wires it, with a message during start-up shown the way a window
// manager shows one: the box takes the focus from the start-up picture while it is up.
class MessageDuringStartUp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        program = dir.path().toStdString() + "/program";
        std::filesystem::create_directories(program);
        // While the box is up: it is the active window and its button has the focus; nothing
        // has ended, and the start-up window is still there.
        fakes.messages.whileShown = [this] {
            EXPECT_EQ(fakes.messages.owner(), &splash); // the box opens over the start-up window
            QWidget box;
            auto* ok = new QPushButton(QStringLiteral("OK"), &box);
            box.show();
            QApplication::setActiveWindow(&box);
            ok->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), ok);
            QTest::qWait(20); // what the window system sends meanwhile is handled
            EXPECT_EQ(ended, 0);
            EXPECT_FALSE(splash.unloaded());
            EXPECT_TRUE(splash.isVisible());
            ++answered;
            box.close(); // answered; the focus goes back
            QApplication::setActiveWindow(&splash);
        };
    }

    // Wires the windows to the store, shows the start-up window with the focus on its picture,
    // and lets its timer tick.
    void start(StartupConfigStore& settings) {
        store = &settings;
        windows = std::make_unique<StartupWindows>(splash, fakes.services, config, settings,
                                                   [this] { ++ended; });
        splash.Form_Load();
        QApplication::setActiveWindow(&splash);
        splash.picSplash->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), splash.picSplash);
        splash.tSplash.stop();
        splash.tSplash_Timer();
    }

    QTemporaryDir dir;
    std::string program;
    test::Fakes fakes;
    StartupConfig config;
    StartupConfigStore* store = nullptr;
    int ended = 0, answered = 0;
    fSplash splash{[this] { StartUp(*store, config, fakes.singleCopy, fakes.messages, *windows); }};
    std::unique_ptr<StartupWindows> windows;
};

TEST_F(MessageDuringStartUp, ASecondCopySaysSoAndEndsOnlyWhenAnswered) {
    test::FakeStore fake(fakes.log);
    fake.stored = defaultStartupConfig(program);
    fake.script.expect("LoadStartupConfig()");
    fakes.singleCopy.script.expect("Acquire()", false);
    fakes.messages.expect(QStringLiteral("Tessaloom is already running!"),
                          MessageIcon::Information);
    start(fake);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(windows->mainWindow(), nullptr);
    EXPECT_TRUE(splash.unloaded());
}

TEST_F(MessageDuringStartUp, ADamagedSettingsFileIsReportedAndStartUpGoesOn) {
    StartupConfigFile file(program, program + "/user", fakes.messages);
    std::ofstream(program + "/tlStart.up") << "short";
    fakes.messages.expect(QStringLiteral("Configuration data file is corrupted\nValues will be "
                                         "initilized"),
                          MessageIcon::Exclamation, QStringLiteral("Dravik Tessaloom"));
    fakes.singleCopy.script.expect("Acquire()", true);
    start(file);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(ended, 0);
    ASSERT_NE(windows->mainWindow(), nullptr);
    EXPECT_TRUE(windows->mainWindow()->isVisible());
    EXPECT_EQ(config, defaultStartupConfig(program));
    EXPECT_TRUE(splash.unloaded());
    windows->mainWindow()->close();
    EXPECT_EQ(ended, 1);
    // The record and its tail.
    EXPECT_EQ(std::filesystem::file_size(program + "/tlStart.up"), 1058u + 32u);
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
