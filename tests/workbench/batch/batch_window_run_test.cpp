// "Batch All >>" and "Stop" on the real window: the controls' values taken at the start, the
// window's controls locked during the run with Stop live, the report in RTF, the progress bar,
// the shell opening the destination, and a close during a run.
#include "../windows/step2_fixture.h"
#include "batch_test_util.h"

#include "workbench/windows/batch_window_host.h"
#include "workbench/windows/check_box.h"
#include "workbench/windows/function_basket_controller.h"
#include "workbench/windows/step1_controller.h"
#include "workbench/windows/step1_page.h"
#include "workbench/windows/step3_page.h"
#include "workbench/windows/step4_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextCursor>

namespace tl::test {
namespace {

namespace fs = std::filesystem;

class BatchWindowRun : public Step2Test {
protected:
    void SetUp() override {
        Step2Test::SetUp();
        root = QDir(dir.path()).canonicalPath().toStdString();
        fs::create_directories(root + "/in");
        fs::create_directories(root + "/out");
        for (int i = 1; i <= 3; ++i) ASSERT_TRUE(writeSeeded(input(i), 3, 2, i * 20, "PNG"));
        window->step1().FT_SelectionChange(QString::fromStdString(root + "/in"));
        window->step1().TBFolder_ButtonClick(3); // every ticked file into the basket
        ASSERT_EQ(window->step1().basket().Paths(),
                  std::vector<std::string>({input(1), input(2), input(3)}));

        clickNode(QStringLiteral("Negative"));
        expectPreviews(1);
        QTest::mouseClick(page().CmdAdd, Qt::LeftButton);
        ASSERT_TRUE(previewsDone());

        Step3Page& p3 = *window->Frame_step3;
        p3.txtDestination->setText(QString::fromStdString(root + "/out"));
        p3.cboFormat->setCurrentIndex(9);
        p3.txtName->setText(QStringLiteral("Pic"));
        p3.chkOverwrite->setValue(0);
    }
    std::string input(int i) const { return root + "/in/p" + std::to_string(i) + ".png"; }
    std::string output(int i) const { return root + "/out/Pic" + std::to_string(i) + ".png"; }
    Step4Page& p4() { return *window->Frame_step4; }
    // "Batch All >>" with `during` run at every event of the run; the events of the chain put
    // back on the sample picture afterwards pass without it.
    void runBatch(const std::function<void()>& during) {
        fakes->pendingEvents.unscripted = [&] {
            if (state().BatchRunning) during();
        };
        p4().CmdBatchAll->click();
        fakes->pendingEvents.unscripted = nullptr;
    }
    // The pictures written, which a Stop keeps from the basket's start: 0 to 3.
    int written() const {
        int n = 0;
        while (n < 3 && fs::exists(output(n + 1))) ++n;
        for (int k = n + 1; k <= 3; ++k) EXPECT_FALSE(fs::exists(output(k))) << k;
        return n;
    }
    // The report's lines of picture i, as the text box shows them.
    static QString block(int i, const char* saved = " Processed Image Saved as ") {
        const QString n = QString::number(i);
        return "\n\n Processing p" + n + ".png\n Applied Negative\n" + saved + "Pic" + n + ".png";
    }

    std::string root;
};

TEST_F(BatchWindowRun, TheRunTakesItsSettingsFromTheControls) {
    BatchSettings s = BatchSettingsOf(*window);
    EXPECT_EQ(s.paths, std::vector<std::string>({input(1), input(2), input(3)}));
    EXPECT_EQ(s.destinationText, root + "/out");
    EXPECT_EQ(s.formatPosition, 9);
    EXPECT_EQ(s.formatText, "PNG - Portable Network Graphics");
    EXPECT_EQ(s.genericName, "Pic");
    EXPECT_FALSE(s.overwrite);
    ASSERT_EQ(s.steps.size(), 1u);
    EXPECT_EQ(s.steps[0].FunctionId, 51);
    EXPECT_EQ(s.workers, 0); // automatic
    p4().sbWorkers->setValue(2);
    EXPECT_EQ(BatchSettingsOf(*window).workers, 2);
    EXPECT_EQ(p4().sbWorkers->text(), QStringLiteral("2"));
    p4().sbWorkers->setValue(0);
    EXPECT_EQ(p4().sbWorkers->text(), QStringLiteral("Automatic (%1)").arg(BatchWorkers(0)));
}

TEST_F(BatchWindowRun, BatchAllLocksTheWindowStopEndsItAndTheReportGoesToItsEnd) {
    p4().chkShowDestination->setValue(1);
    fakes->shell.script.expect("OpenPath(" + root + "/out/)", true);
    QPlainTextEdit& rtf = *p4().RTF;
    int events = 0;
    runBatch([&] {
        ++events;
        // What the run has read cannot change under it; Stop and the report stay live.
        EXPECT_FALSE(window->Frame_step1->isEnabled());
        EXPECT_FALSE(window->Frame_step2->isEnabled());
        EXPECT_FALSE(window->Frame_step3->isEnabled());
        EXPECT_FALSE(p4().CmdBatchAll->isEnabled());
        EXPECT_FALSE(p4().sbWorkers->isEnabled());
        EXPECT_TRUE(p4().CmdStop->isEnabled());
        EXPECT_TRUE(window->pb->isVisible());
        if (events == 1) {
            // The user clicks into the report: its caret goes to the top.
            QTextCursor top = rtf.textCursor();
            top.movePosition(QTextCursor::Start);
            rtf.setTextCursor(top);
            EXPECT_EQ(window->pb->maximum(), 3);
            p4().CmdStop->click();
        }
    });
    EXPECT_GE(events, 1);

    // Stopped with whatever pictures were on their way to their files, whole.
    const int kept = written();
    for (int k = 1; k <= kept; ++k)
        EXPECT_EQ(readBack(output(k)), negative(seededPicture(3, 2, k * 20))) << k;
    const QString d = QString::fromStdString(root + "/out/");
    QString expected = " Please Wait... Batch Image Processing in Progress!\n\n"
                       "Total Number of files to be Processed: 3\n"
                       "Total Number of functions to be Applied: 1\n"
                       "Destination Folder: " +
                       d +
                       "\n"
                       "Format Selected to save the processed images: 'PNG - Portable Network "
                       "Graphics'\n"
                       "Generic Name for the processed image: 'Pic'\n";
    for (int k = 1; k <= kept; ++k) expected += block(k);
    expected +=
        kept == 3 ? QStringLiteral("\n\n Processing Completed!")
                  : QStringLiteral("\n\n Processing Stopped! %1 of 3 file(s) processed.").arg(kept);
    EXPECT_EQ(rtf.toPlainText(), expected);
    EXPECT_TRUE(rtf.isReadOnly());
    EXPECT_EQ(config.DestFolder.trimmed(), root + "/out/");
    EXPECT_FALSE(window->pb->isVisible());
    EXPECT_TRUE(window->Frame_step3->isEnabled());
    EXPECT_TRUE(p4().CmdBatchAll->isEnabled());
    EXPECT_TRUE(p4().sbWorkers->isEnabled());
    EXPECT_EQ(window->StopRequested, -1);

    // Back on the sample picture with the chain on it, shown in the live preview.
    EXPECT_FALSE(state().BatchRunning);
    EXPECT_EQ(state().picture.PictureWidth, page().iOri->width());
    expectShows(state().picture.PreviewBits);
    EXPECT_NE(state().picture.PreviewBits, state().picture.OriginalBits);

    // Batch All again: the flag is cleared and every picture is taken; those already there are
    // kept and said so.
    p4().chkShowDestination->setValue(0);
    runBatch([] {});
    EXPECT_EQ(window->StopRequested, 0);
    EXPECT_EQ(written(), 3);
    EXPECT_TRUE(rtf.toPlainText().endsWith(
        block(3, kept == 3 ? " Not saved, the file exists: " : " Processed Image Saved as ") +
        "\n\n Processing Completed!"))
        << rtf.toPlainText().toStdString();
    if (kept > 0) {
        EXPECT_TRUE(rtf.toPlainText().contains(block(1, " Not saved, the file exists: ")));
    }
}

// "Show destination folder when Finished" with nothing that can show a folder: the report's
// last line says so, and where the folder is.
TEST_F(BatchWindowRun, ADestinationThatCannotBeShownIsNamedAtTheReportsEnd) {
    p4().chkShowDestination->setValue(1);
    fakes->shell.script.expect("OpenPath(" + root + "/out/)", false);
    runBatch([] {});
    EXPECT_TRUE(p4().RTF->toPlainText().endsWith(QString::fromStdString(
        "\n Processed Image Saved as Pic3.png\n\n Processing Completed!\n\n The destination folder "
        "could not be shown. It is at: " +
        root + "/out/")))
        << p4().RTF->toPlainText().toStdString();
    EXPECT_EQ(written(), 3);
}

TEST_F(BatchWindowRun, AStartCheckShowsItsMessageAndLeavesTheReport) {
    window->Frame_step3->txtDestination->setText(QString::fromStdString(root + "/nowhere"));
    p4().RTF->setPlainText(QStringLiteral("last run"));
    fakes->messages.expect(QStringLiteral("Invalid Folder Path"), MessageIcon::Information);
    p4().CmdBatchAll->click();
    EXPECT_EQ(p4().RTF->toPlainText(), QStringLiteral("last run"));
    EXPECT_TRUE(window->Frame_step1->isEnabled());
    EXPECT_FALSE(fs::exists(output(1)));
}

TEST_F(BatchWindowRun, ClosingDuringARunStopsItAndClosesOnceThePicturesInWorkAreDone) {
    QSignalSpy unloaded(window.get(), &fBatch::Unloaded);
    p4().chkShowDestination->setValue(0);
    store.script.expect("SaveStartupConfig()");
    bool closed = false;
    runBatch([&] {
        if (std::exchange(closed, true)) return;
        window->close();
        EXPECT_TRUE(window->isVisible()); // refused for now: the pictures in work go on
        EXPECT_EQ(unloaded.count(), 0);
    });
    EXPECT_TRUE(closed);
    written(); // a run from the basket's start, whole pictures only
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(unloaded.count(), 1);
    ASSERT_TRUE(store.saved);
    EXPECT_EQ(store.saved->DestFolder.trimmed(), root + "/out/");
    EXPECT_EQ(store.saved->OutputName.trimmed(), "Pic");
}

} // namespace
} // namespace tl::test
