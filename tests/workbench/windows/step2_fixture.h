#pragma once
// The main window on fake services, loaded and shown on the step 2 page, for the tests that
// drive the parameter panel, the live preview and the pick point with the mouse and the keys.
// Every preview lets pending events run once, so a test states how many previews an action
// runs by the DoEvents calls it expects.
#include "../fakes.h"
#include "workbench/state/workbench_state.h"
#include "workbench/windows/batch_window.h"
#include "workbench/windows/picture_box.h"
#include "workbench/windows/step2_controller.h"
#include "workbench/windows/step2_page.h"
#include "workbench/windows/tab_strip.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace tl::test {

class Step2Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const std::string root = QDir(dir.path()).canonicalPath().toStdString();
        std::filesystem::create_directories(root + "/program");
        fakes = std::make_unique<Fakes>(root + "/program");
        config = defaultStartupConfig(root + "/program");
        window = std::make_unique<fBatch>(fakes->services, config, store);
        window->Form_Load();
        window->resize(1000, 720);
        window->show();
        window->sTab->setSelectedItem(2);
    }

    Step2Page& page() { return *window->Frame_step2; }
    Step2Controller& s2() { return window->step2(); }
    WorkbenchState& state() { return window->workbench(); }
    ParameterFields& fields() { return state().params; }

    // The next `n` previews are expected; checked by previewsDone().
    void expectPreviews(int n) {
        for (int i = 0; i < n; ++i) fakes->pendingEvents.script.expect("DoEvents()");
    }
    // True when every expected preview has run; none is left over.
    bool previewsDone() const { return fakes->pendingEvents.script.pending() == 0; }

    QTreeWidgetItem* node(const QString& text) {
        const auto found =
            page().Lfunctions->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    // A click of the mouse on a tree node; the function nodes run one preview.
    void clickNode(const QString& text, int previews = 1) {
        QTreeWidgetItem* item = node(text);
        ASSERT_TRUE(item) << text.toStdString();
        QTreeWidget& tree = *page().Lfunctions;
        tree.scrollToItem(item);
        expectPreviews(previews);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
        ASSERT_TRUE(previewsDone()) << text.toStdString();
    }

    // Every pixel the live preview box shows, against the array; outside the array the
    // background.
    void expectShows(const PixelArray& bits) {
        const QImage shot = page().iDst->grab().toImage();
        ASSERT_EQ(shot.size(), QSize(200, 174));
        const QRgb background = page().iDst->palette().color(QPalette::Button).rgb();
        for (int y = 0; y < 174; ++y)
            for (int x = 0; x < 200; ++x) {
                QRgb want = background;
                if (x < bits.width() && y < bits.height()) {
                    const uint8_t* p = bits.pixel(x, y);
                    want = qRgb(p[2], p[1], p[0]);
                }
                ASSERT_EQ(shot.pixel(x, y) | 0xFF000000u, want) << x << ", " << y;
            }
    }

    // The colour (0x00BBGGRR) of picture pixel (x, y) of an array.
    static uint32_t colourAt(const PixelArray& bits, int x, int y) {
        const uint8_t* p = bits.pixel(x, y);
        return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
    }

    QTemporaryDir dir;
    std::unique_ptr<Fakes> fakes;
    CallLog storeLog;
    FakeStore store{storeLog};
    StartupConfig config;
    std::unique_ptr<fBatch> window;
};

} // namespace tl::test
