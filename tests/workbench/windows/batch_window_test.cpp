/*
 * Drives the batch main window on fake services and checks how it carries settings: Form_Load
 * moves a StartupConfig into the four step pages' controls, clamping or refusing values, and
 * Form_Unload writes them back through the store. Each test gets its own temporary folder with a
 * program folder inside, a Fakes set scripting messages, shell and folder chooser, and a window
 * built from them. Other tests cover the tab pages, the help, web and about buttons, both browse
 * roads, the report's scrolling, the status panels, and how stored check values map to check
 * states.
 */
#include "workbench/windows/batch_window.h"

#include "../fakes.h"
#include "ui/splitter.h"
#include "workbench/windows/about_box.h"
#include "workbench/windows/batch_window_host.h"
#include "workbench/windows/browse.h"
#include "workbench/windows/check_box.h"
#include "workbench/windows/folder_tree.h"
#include "workbench/windows/status_bar.h"
#include "workbench/windows/step1_page.h"
#include "workbench/windows/step2_page.h"
#include "workbench/windows/step3_page.h"
#include "workbench/windows/step4_page.h"
#include "workbench/windows/tab_strip.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace tl {
namespace {

namespace fs = std::filesystem;

// A main window on fake services, with a program folder of its own.
class BatchWindowTest : public ::testing::Test {
protected:
    // The canonical path, so paths the window reports, such as the folder tree's selection or the
    // help page, compare equal to root-based strings.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = QDir(dir.path()).canonicalPath().toStdString();
        fakes = std::make_unique<test::Fakes>(root + "/program");
        fs::create_directories(root + "/program");
        config = defaultStartupConfig(root + "/program");
        window = std::make_unique<fBatch>(fakes->services, config, store);
    }

    Step1Page& p1() { return *window->Frame_step1; }
    Step3Page& p3() { return *window->Frame_step3; }

    QTemporaryDir dir;
    std::string root;
    std::unique_ptr<test::Fakes> fakes;
    test::CallLog storeLog;
    test::FakeStore store{storeLog};
    StartupConfig config;
    std::unique_ptr<fBatch> window;
};

TEST_F(BatchWindowTest, LoadPutsTheSettingsIntoTheControls) {
    fs::create_directories(root + "/in");
    fs::create_directories(root + "/out");
    config.SplitBs11 = 0;   // clamped to 10
    config.SplitBs12 = 100; // to 90
    config.SplitBs13 = 37;
    // -5 lies below the range too, so it becomes 10 like 0.
    config.SplitBs14 = -5;
    config.SplitBs21 = 64;
    // Leading blanks are dropped before the folder is selected; both folders must exist to be
    // taken.
    config.SourceFolder.assign("  " + root + "/in");
    config.DestFolder.assign(" " + root + "/out");
    config.FormatIndex = 17;
    // Stored check values: 2 becomes the grey state and 0 clear.
    config.ShowDestination = 2;
    config.Overwrite = 0;
    // The name shows trimmed on both sides.
    config.OutputName.assign("  Trip 2024 ");
    config.BatchWorkers = 3;
    window->Form_Load();

    EXPECT_EQ(p1().bs11->SplitterPosition(), 10);
    EXPECT_EQ(p1().bs12->SplitterPosition(), 90);
    EXPECT_EQ(p1().bs13->SplitterPosition(), 37);
    EXPECT_EQ(p1().bs14->SplitterPosition(), 10);
    EXPECT_EQ(window->Frame_step2->bs21->SplitterPosition(), 64);
    // bs11 holds the folder tree on its left or top side and bs12 holds bs14 on its right or
    // bottom, so the splitters nest.
    EXPECT_EQ(p1().bs11->LeftOrTopControl(), p1().FT);
    EXPECT_EQ(p1().bs12->RightOrBottomControl(), p1().bs14);
    EXPECT_EQ(p1().FT->SelectedFolder().toStdString(), root + "/in");
    EXPECT_EQ(p3().txtDestination->text().toStdString(), root + "/out");
    EXPECT_EQ(p3().cboFormat->currentIndex(), 17);
    EXPECT_EQ(p3().cboFormat->currentText(), QStringLiteral("SGI - Silicon Graphics"));
    EXPECT_EQ(window->Frame_step4->chkShowDestination->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(p3().chkOverwrite->checkState(), Qt::Unchecked);
    EXPECT_EQ(p3().txtName->text(), QStringLiteral("Trip 2024"));
    EXPECT_EQ(window->Frame_step4->sbWorkers->value(), 3);
    EXPECT_EQ(window->Frame_step2->LSelectedFunctions->count(), 0);
}

TEST_F(BatchWindowTest, StoredValuesTheControlsRefuseLeaveTheDesign) {
    // -1 and -300 lie below the list and 28 equals its count, one past the last index;
    // BatchWorkers takes the same values except one above kMaxBatchWorkers in the 28 case.
    for (int16_t format : {int16_t(-1), int16_t(28), int16_t(-300)}) {
        SCOPED_TRACE(format);
        config.FormatIndex = format;
        config.BatchWorkers = int16_t(format == 28 ? kMaxBatchWorkers + 1 : format);
        // 3 and 200 map to no check state, and the destination folder does not exist.
        config.Overwrite = 3;
        config.ShowDestination = 200;
        config.DestFolder.assign(root + "/gone");
        window->Form_Load();
        // Each refused value leaves its control as designed: no format selected, Overwrite ticked,
        // Show Destination clear, no folder, 0 workers.
        EXPECT_EQ(p3().cboFormat->currentIndex(), -1);
        EXPECT_EQ(p3().cboFormat->currentText(), QString());
        EXPECT_EQ(p3().chkOverwrite->Value(), 1); // ticked as designed
        EXPECT_EQ(window->Frame_step4->chkShowDestination->Value(), 0);
        EXPECT_EQ(p3().txtDestination->text(), QString());
        EXPECT_EQ(window->Frame_step4->sbWorkers->value(), 0); // automatic, as designed
    }
}

TEST_F(BatchWindowTest, TheFormatListAsDesigned) {
    const QComboBox& formats = *p3().cboFormat;
    // 28 entries and none selected before Form_Load; the texts are compared exactly, trailing
    // blank included.
    ASSERT_EQ(formats.count(), 28);
    EXPECT_EQ(formats.currentIndex(), -1);
    EXPECT_EQ(formats.itemText(0), QStringLiteral("GIF-64 Colors"));
    EXPECT_EQ(formats.itemText(6), QStringLiteral("JPEG - Good Quality"));
    EXPECT_EQ(formats.itemText(8), QStringLiteral("BMP - Windows Bitmap ")); // the blank stays
    EXPECT_EQ(formats.itemText(17), QStringLiteral("SGI - Silicon Graphics"));
    EXPECT_EQ(formats.itemText(18), QStringLiteral("WebP - Bad Quality"));
    EXPECT_EQ(formats.itemText(27), QStringLiteral("AVIF - Superb Quality"));
}

TEST_F(BatchWindowTest, UnloadStoresTheWindowByItsState) {
    window->Form_Load();
    window->show();
    // 640 x 480 becomes the normal size the last unload stores.
    window->setOuterSize(QSize(640, 480));
    p1().bs11->setSplitterPosition(21);
    p1().bs12->setSplitterPosition(22);
    p1().bs13->setSplitterPosition(23);
    p1().bs14->setSplitterPosition(24);
    window->Frame_step2->bs21->setSplitterPosition(25);
    p3().cboFormat->setCurrentIndex(9);
    p3().chkOverwrite->setValue(2);
    window->Frame_step4->chkShowDestination->setValue(0);
    p3().txtName->setText(QStringLiteral("  Beach  "));
    window->Frame_step4->sbWorkers->setValue(5);

    // The config's own size and state, which an unload while minimized must store unchanged.
    config.WindowWidth = 111;
    config.WindowHeight = 222;
    config.Maximized = 0;
    // Each unload expects exactly one SaveStartupConfig call on the store's script.
    store.script.expect("SaveStartupConfig()");
    window->showMinimized(); // nothing of the window's size or state changes
    window->Form_Unload();
    EXPECT_EQ(store.saved->WindowWidth, 111);
    EXPECT_EQ(store.saved->WindowHeight, 222);
    EXPECT_EQ(store.saved->Maximized, 0);
    EXPECT_EQ(store.saved->SplitBs11, 21);
    EXPECT_EQ(store.saved->SplitBs12, 22);
    EXPECT_EQ(store.saved->SplitBs13, 23);
    EXPECT_EQ(store.saved->SplitBs14, 24);
    EXPECT_EQ(store.saved->SplitBs21, 25);
    EXPECT_EQ(store.saved->FormatIndex, 9);
    EXPECT_EQ(store.saved->Overwrite, 2);
    EXPECT_EQ(store.saved->ShowDestination, 0);
    EXPECT_EQ(store.saved->BatchWorkers, 5);
    // The name is stored trimmed and padded with blanks to 256 characters.
    EXPECT_EQ(store.saved->OutputName.raw(), "Beach" + std::string(251, ' '));

    store.script.expect("SaveStartupConfig()");
    window->showMaximized(); // the last normal size stays
    window->Form_Unload();
    // Maximized is stored as -1 while the width keeps the last normal value, 111.
    EXPECT_EQ(store.saved->Maximized, -1);
    EXPECT_EQ(store.saved->WindowWidth, 111);

    store.script.expect("SaveStartupConfig()");
    window->showNormal();
    window->setOuterSize(QSize(640, 480));
    p3().cboFormat->setCurrentIndex(-1);
    window->Form_Unload();
    EXPECT_EQ(store.saved->Maximized, 0);
    // 640 x 480 pixels stored in twips at 15 each: 9600 x 7200.
    EXPECT_EQ(store.saved->WindowWidth, 9600);
    EXPECT_EQ(store.saved->WindowHeight, 7200);
    // No format selected stores -1.
    EXPECT_EQ(store.saved->FormatIndex, -1);
}

TEST_F(BatchWindowTest, ATabShowsOnlyItsPage) {
    QWidget* pages[] = {window->Frame_step1, window->Frame_step2, window->Frame_step3,
                        window->Frame_step4};
    window->show();
    // SelectedItem counts from 1, so item 3 shows pages[2]; the tab strip's own index counts from
    // 0.
    EXPECT_EQ(window->sTab->SelectedItem(), 1);
    EXPECT_TRUE(pages[0]->isVisible());
    // Selecting the already selected tab again must leave the same page alone visible.
    for (int again = 0; again < 2; ++again) {
        window->sTab->setSelectedItem(3);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(pages[k]->isVisible(), k == 2) << k;
    }
    window->sTab->tabs().setCurrentIndex(0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(pages[k]->isVisible(), k == 0) << k;
}

TEST_F(BatchWindowTest, HelpOpensThePageBesideTheProgram) {
    // No help page under the program folder yet: a message and no shell call.
    fakes->messages.expect(QStringLiteral("Help Files are Missing! Please Re-install Tessaloom "
                                          "Again"),
                           MessageIcon::Information, QStringLiteral("Help Files Missing!"));
    QTest::mouseClick(window->cmdHelp, Qt::LeftButton);

    // With the page present the shell is asked to open it and succeeds, so no message follows.
    const std::string help = root + "/program/Help/default.htm";
    fs::create_directories(root + "/program/Help");
    std::ofstream(help) << "<html></html>";
    fakes->shell.script.expect("OpenPath(" + help + ")", true);
    QTest::mouseClick(window->cmdHelp, Qt::LeftButton);

    // Nothing to show it with (no browser): the person is told, and where the page is.
    fakes->shell.script.expect("OpenPath(" + help + ")", false);
    fakes->messages.expect(
        QString::fromStdString("The help page could not be opened.\nIt is at: " + help),
        MessageIcon::Exclamation);
    QTest::mouseClick(window->cmdHelp, Qt::LeftButton);
}

TEST_F(BatchWindowTest, OnlineOpensTheMakersPage) {
    // The shell succeeds, so no message follows.
    fakes->shell.script.expect("OpenAddress(https://tessaloom.org)", true);
    QTest::mouseClick(window->cmdOnline, Qt::LeftButton);

    // Nothing to open it with (no browser): the person is told, and the address.
    fakes->shell.script.expect("OpenAddress(https://tessaloom.org)", false);
    fakes->messages.expect(
        QStringLiteral("The web page could not be opened.\nIts address is: https://tessaloom.org"),
        MessageIcon::Exclamation);
    QTest::mouseClick(window->cmdOnline, Qt::LeftButton);
}

TEST_F(BatchWindowTest, AboutShowsTheAboutBoxModally) {
    int shown = 0;
    // runModal replaces the modal loop, so the test sees which dialog would be shown and with
    // which parent.
    window->runModal = [&](QDialog& d) {
        ++shown;
        EXPECT_NE(dynamic_cast<fAbout*>(&d), nullptr);
        EXPECT_EQ(d.parentWidget(), window.get());
    };
    QTest::mouseClick(window->cmdAbout, Qt::LeftButton);
    EXPECT_EQ(shown, 1);
}

TEST_F(BatchWindowTest, BrowseTakesOnlyAnExistingFolder) {
    fs::create_directories(root + "/chosen");
    p3().txtDestination->setText(QStringLiteral(" /old "));
    // Each answer from the fake chooser and the destination text it must leave; only an existing
    // folder replaces the text.
    const struct {
        std::string answer;
        std::string expected;
    } cases[] = {
        {"", " /old "},                       // cancelled
        {root + "/gone", " /old "},           // no such folder
        {root + "/chosen", root + "/chosen"}, // taken
    };
    for (const auto& c : cases) {
        // The chooser is asked with the box's text as it stands, blanks included, which the third
        // case changes.
        fakes->folderChooser.script.expect(
            "BrowseFolder(" + p3().txtDestination->text().toStdString() + ")", c.answer);
        QTest::mouseClick(p3().cmdBrowse, Qt::LeftButton);
        EXPECT_EQ(p3().txtDestination->text().toStdString(), c.expected);
    }
}

// The program's own chooser on the browse road, answered without a modal loop.
TEST_F(BatchWindowTest, BrowseShowsTheChooserAndTakesItsFolder) {
    // A folder name with a non-ASCII letter, so the path must survive the conversions between
    // std::string and QString.
    const std::string chosen = root + "/Ziel é";
    fs::create_directories(chosen);
    BrowseFolderChooser chooser(fakes->messages);
    const Services& f = fakes->services;
    // The fake services with only the folder chooser swapped for the program's own
    // BrowseFolderChooser.
    const Services withChooser{f.messages,      f.fileDialogs, f.shell,        f.singleCopy,
                               f.pendingEvents, chooser,       f.colourPicker, f.programFolder};
    fBatch browsing(withChooser, config, store);
    QLineEdit& destination = *browsing.Frame_step3->txtDestination;
    destination.setText(QStringLiteral(" /old "));

    // Select, Cancel, then a folder that went away meanwhile and Escape.
    enum class Answer { Select, Cancel, GoneThenEscape };
    Answer answer = Answer::Select;
    int shown = 0;
    // Replaces the chooser's modal loop: the dialog is shown, driven with clicks and keys, and
    // must be hidden when this returns.
    chooser.runModal = [&](QDialog& d) {
        ++shown;
        auto& b = dynamic_cast<fBrowse&>(d);
        EXPECT_TRUE(d.isModal());
        d.show();
        if (answer == Answer::Cancel) {
            EXPECT_EQ(b.fT().SelectedFolder().toStdString(), chosen); // opens at the box's folder
            QTest::mouseClick(&b.cmdCancel(), Qt::LeftButton);
            return;
        }
        const std::string target = answer == Answer::Select ? chosen : root + "/brief";
        // The folder exists only long enough to be selected in the tree and is gone before OK.
        if (answer == Answer::GoneThenEscape) fs::create_directories(target);
        ASSERT_TRUE(b.fT().SelectFolder(QString::fromStdString(target)));
        if (answer == Answer::GoneThenEscape) fs::remove(target);
        QTest::mouseClick(&b.cmdOK(), Qt::LeftButton);
        // OK on a vanished folder shows the Invalid Path message and keeps the dialog open; Escape
        // then closes it.
        if (answer == Answer::GoneThenEscape) {
            EXPECT_TRUE(d.isVisible());
            QTest::keyClick(&d, Qt::Key_Escape);
        }
        EXPECT_FALSE(d.isVisible());
    };
    QTest::mouseClick(browsing.Frame_step3->cmdBrowse, Qt::LeftButton);
    EXPECT_EQ(destination.text().toStdString(), chosen);

    answer = Answer::Cancel;
    QTest::mouseClick(browsing.Frame_step3->cmdBrowse, Qt::LeftButton);
    EXPECT_EQ(destination.text().toStdString(), chosen);
    // Cancel leaves BrowsedFolder empty and the box unchanged.
    EXPECT_EQ(BrowsedFolder, "");

    answer = Answer::GoneThenEscape;
    destination.setText(QStringLiteral("kept"));
    fakes->messages.expect(QStringLiteral("Invalid Path"), MessageIcon::Information);
    QTest::mouseClick(browsing.Frame_step3->cmdBrowse, Qt::LeftButton);
    // The escaped dialog leaves the box's text as it was.
    EXPECT_EQ(destination.text(), QStringLiteral("kept"));
    EXPECT_EQ(shown, 3);
}

// The report as a run writes it: a 16-picture run at the first start's window size, with the
// person clicking into the report meanwhile. The newest line is always the one in view.
TEST_F(BatchWindowTest, TheReportKeepsItsNewestLineInView) {
    window->Form_Load();
    window->setOuterSize(QSize(640, 480));
    window->show();
    window->sTab->setSelectedItem(4);
    QPlainTextEdit& report = *window->Frame_step4->RTF;
    ASSERT_TRUE(report.isVisible());
    // True when the caret stands at the end and both it and the newest line lie inside the visible
    // viewport.
    const auto newestInView = [&] {
        // The newest line is the one before the final break, where the caret stands.
        const QTextCursor newest(report.document()->lastBlock().previous());
        const QRect view = report.viewport()->rect();
        return report.textCursor().atEnd() && view.contains(report.cursorRect(newest)) &&
               view.contains(report.cursorRect());
    };

    BatchWindowHost host(*window);
    host.ReplaceReport(" Please Wait...\r\n\r\nTotal Number of files to be Processed: 16\r\n");
    // ReplaceReport must leave the caret at the end before any append.
    EXPECT_TRUE(report.textCursor().atEnd());
    for (int i = 1; i <= 16; ++i) {
        SCOPED_TRACE(i);
        // From the fifth picture on, the caret and view start at the top, so each append must
        // bring both back to the end.
        if (i == 5) {
            // A click at the top of the report puts the caret there and scrolls nothing.
            QTest::mouseClick(report.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            report.verticalScrollBar()->setValue(0);
        }
        host.AppendReport("\r\n Processing p" + std::to_string(i) + ".png\r\n");
        host.AppendReport(" Could not read p" + std::to_string(i) + ".png\r\n");
        EXPECT_TRUE(newestInView());
    }
    host.AppendReport("\r\n Processing Completed!\r\n");
    EXPECT_TRUE(newestInView());
    EXPECT_GT(report.verticalScrollBar()->maximum(), 0); // the report is longer than the box
    // At the end the view is scrolled fully down and not sideways.
    EXPECT_EQ(report.verticalScrollBar()->value(), report.verticalScrollBar()->maximum());
    EXPECT_EQ(report.horizontalScrollBar()->value(), 0);
}

TEST_F(BatchWindowTest, StatusBarAsDesigned) {
    const StatusBar& sb = *window->SB;
    // Five panels; the widths of panels 1 to 4 are checked, counting from 1.
    ASSERT_EQ(sb.panelCount(), 5);
    EXPECT_EQ(sb.panelText(1), QStringLiteral("Dravik Tessaloom"));
    const int widths[] = {120, 160, 100, 150}; // 1,800, 2,400, 1,500 and 2,250 twips
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(sb.panelRect(k).width(), widths[k - 1]) << k;
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Dravik Tessaloom"));
}

// Counts up to 100,000 and a file's name with its picture size show whole: a panel widens for
// its text and icon, and the panels after it move along.
TEST_F(BatchWindowTest, StatusPanelsWidenForTheirTexts) {
    // A wide window, so the panels have room to grow.
    window->resize(1000, 600);
    StatusBar& sb = *window->SB;
    // The small PNG icon, as a selected file would show it.
    const QImage icon = window->iSmallFormat.image(QStringLiteral("png"));
    ASSERT_FALSE(icon.isNull());
    const struct {
        int panel;
        const char* text;
        bool icon;
    } cases[] = {
        {3, "Basket: 100000 file(s)", false},
        {4, "Selected File(s):100000", true}, // the picture of the last file shown stays
        {4, "hopper.png 128 x 128", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        sb.setPanelText(c.panel, text);
        sb.setPanelIcon(c.panel, c.icon ? icon : QImage());
        // The text's room: 3 pixels in from both sides, after the picture and 3 more.
        const int room = sb.panelRect(c.panel).width() - 6 - (c.icon ? icon.width() + 3 : 0);
        EXPECT_GE(room, sb.fontMetrics().horizontalAdvance(text));
        // Each panel's right edge must stay left of the next one's left edge, so a widened panel
        // pushes the later ones along.
        for (int k = 1; k < sb.panelCount(); ++k)
            EXPECT_LT(sb.panelRect(k).right(), sb.panelRect(k + 1).left()) << k;
    }
}

TEST(CheckValues, StoredValuesMapExplicitly) {
    // 0, 1 and 2 map to clear, ticked and grey; any other value maps to none, and setValue then
    // refuses it, keeping the previous value.
    EXPECT_EQ(checkStateOfValue(0), Qt::Unchecked);
    EXPECT_EQ(checkStateOfValue(1), Qt::Checked);
    EXPECT_EQ(checkStateOfValue(2), Qt::PartiallyChecked);
    EXPECT_EQ(checkStateOfValue(3), std::nullopt);
    EXPECT_EQ(checkStateOfValue(-1), std::nullopt);

    CheckBox box(QStringLiteral("Overwrite"));
    box.show();
    EXPECT_TRUE(box.setValue(2));
    EXPECT_EQ(box.Value(), 2);
    EXPECT_FALSE(box.setValue(7));
    EXPECT_EQ(box.Value(), 2);
    // The user ticks a grey box and clears a ticked one; only code makes it grey.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, box.height() / 2));
    EXPECT_EQ(box.Value(), 1);
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, box.height() / 2));
    EXPECT_EQ(box.Value(), 0);
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, box.height() / 2));
    EXPECT_EQ(box.Value(), 1);
}

} // namespace
} // namespace tl
