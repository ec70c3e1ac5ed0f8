// The function basket on the real window: Add by each of its roads, Remove, the moves, Start
// Over and Refresh with the list and the live preview's pixels against the chain made by direct
// engine calls, the drag from the tree, and the function list files through the dialogs.
#include "step2_fixture.h"

#include "tests/workbench/steps/steps_test_util.h"
#include "tests/workbench/workbench_files.h"
#include "ui/lux_slider.h"
#include "workbench/steps/function_list_file.h"
#include "workbench/windows/check_box.h"
#include "workbench/windows/function_basket_controller.h"
#include "workbench/windows/special_frames.h"
#include "workbench/windows/step1_controller.h"
#include "workbench/windows/step1_page.h"
#include "workbench/windows/toolbar.h"

#include <QDrag>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace tl::test {
namespace {

using Member = std::function<PixelArray(cBitFilter&)>;

class BasketWindowTest : public Step2Test {
protected:
    FunctionBasketController& controller() { return window->functionBasketController(); }
    const FunctionBasket& basket() { return controller().basket(); }
    QListWidget& list() { return *page().LSelectedFunctions; }
    const PixelArray& original() { return state().picture.OriginalBits; }
    const PixelArray& shown() { return state().picture.PreviewBits; }

    std::vector<std::string> listTexts() {
        std::vector<std::string> texts;
        for (int i = 0; i < list().count(); ++i)
            texts.push_back(list().item(i)->text().toStdString());
        return texts;
    }
    int listSelection() {
        const auto selected = list().selectedItems();
        return selected.isEmpty() ? -1 : list().row(selected.front());
    }
    void clickEntry(int i) {
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {},
                          list().visualItemRect(list().item(i)).center());
    }
    // A click on toolbar button `n`, or on a push button, with the events it lets run.
    void clickTool(int n, int events) {
        expectPreviews(events);
        QTest::mouseClick(page().TBTray->button(n), Qt::LeftButton);
        ASSERT_TRUE(previewsDone()) << "button " << n;
    }
    void clickButton(QPushButton* button, int events) {
        expectPreviews(events);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(previewsDone()) << button->text().toStdString();
    }
    void setSlider(int row, int value) {
        expectPreviews(1);
        s2().panel.sbFilter[size_t(row)]->setValue(value);
        ASSERT_TRUE(previewsDone());
    }
    // A left click on the live preview at `at`: the pick point moves there (events, then a
    // preview).
    void pickAt(QPoint at) {
        expectPreviews(2);
        QTest::mousePress(page().iDst, Qt::LeftButton, {}, at);
        QTest::mouseRelease(page().iDst, Qt::LeftButton, {}, at);
        ASSERT_TRUE(previewsDone());
    }
    // Something dropped on the basket list, offering `actions`; true when it was taken.
    bool dropOnList(const QMimeData& data, Qt::DropActions actions) {
        QWidget* target = list().viewport();
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        return enter.isAccepted() && drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    }
    // Brightness 50, Negative and Blur 1, added with the button; the preview shows their chain.
    void addThree() {
        clickNode(QStringLiteral("Brightness"));
        setSlider(0, 50);
        clickButton(page().CmdAdd, 1);
        clickNode(QStringLiteral("Negative"));
        clickButton(page().CmdAdd, 1);
        clickNode(QStringLiteral("Blur"));
        setSlider(0, 1);
        clickButton(page().CmdAdd, 1);
        ASSERT_EQ(listTexts(), (std::vector<std::string>{"Brightness", "Negative", "Blur"}));
    }
    static PixelArray bright(const PixelArray& in) {
        return directCall(in, [](cBitFilter& e) { return e.BRIGHTNESS(50); });
    }
    static PixelArray negative(const PixelArray& in) {
        return directCall(in, [](cBitFilter& e) { return e.Invert(); });
    }
    static PixelArray blur(const PixelArray& in) {
        return directCall(in, [](cBitFilter& e) { return e.Blurs(1); });
    }
    // The live preview and the engine's input both hold `picture`, and the box shows it.
    void expectChain(const PixelArray& picture) {
        EXPECT_TRUE(shown() == picture);
        EXPECT_TRUE(state().picture.cFilter.bitsRef() == picture);
        expectShows(picture);
    }
    // A step as a list file keeps it.
    static FunctionStep stored(const char* name, int32_t id, int32_t p0 = 0) {
        FunctionStep step;
        step.name = name;
        step.FunctionId = id;
        step.Params[0] = p0;
        return step;
    }
    std::string file(const char* name) { return QDir(dir.path()).filePath(name).toStdString(); }
    std::string folder() { return dir.path().toStdString(); }
};

TEST_F(BasketWindowTest, EachRoadAddsThePanelAsPreviewedOnTopOfTheChain) {
    struct Road {
        const char* node;
        int slider; // a value for slider row 0, or -1
        std::function<void()> add;
        int events; // of the add alone
        Member member;
        int32_t id;
    };
    const std::vector<Road> roads = {
        {"Brightness", 50, [&] { QTest::mouseClick(page().CmdAdd, Qt::LeftButton); }, 1,
         [](cBitFilter& e) { return e.BRIGHTNESS(50); }, 1},
        {"Blur", 1, [&] { QTest::mouseClick(page().TBTray->button(1), Qt::LeftButton); }, 1,
         [](cBitFilter& e) { return e.Blurs(1); }, 6},
        // The double click's first click chooses the node (its preview), its second adds.
        {"Negative", -1,
         [&] {
             QTreeWidget& tree = *page().Lfunctions;
             const QPoint at = tree.visualItemRect(node(QStringLiteral("Negative"))).center();
             QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
             QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, at);
         },
         2, [](cBitFilter& e) { return e.Invert(); }, 51},
        // Anything dropped on the list adds the tree's function, once the drop has ended.
        {"Emboss", -1,
         [&] {
             QMimeData text;
             text.setText(QStringLiteral("from elsewhere"));
             EXPECT_TRUE(dropOnList(text, Qt::CopyAction | Qt::MoveAction));
             EXPECT_EQ(basket().Count(), 3); // not yet
             EXPECT_TRUE(QTest::qWaitFor([&] { return basket().Count() == 4; }));
         },
         1, [](cBitFilter& e) { return e.EMBOSS(10); }, 9},
    };
    PixelArray chain = original();
    for (size_t k = 0; k < roads.size(); ++k) {
        const Road& road = roads[k];
        SCOPED_TRACE(road.node);
        if (k == 1) clickEntry(0); // Add leaves the list's selection alone
        if (k != 2) clickNode(QString::fromLatin1(road.node));
        if (road.slider >= 0) setSlider(0, road.slider);
        expectPreviews(road.events);
        road.add();
        ASSERT_TRUE(previewsDone());
        chain = directCall(chain, road.member);
        ASSERT_EQ(basket().Count(), int32_t(k + 1));
        EXPECT_EQ(listTexts().back(), road.node);
        EXPECT_EQ(list().item(int(k))->data(Qt::UserRole).toInt(), int(k + 1)); // its row
        EXPECT_EQ(basket().Steps().back().FunctionId, road.id);
        // The step's result is on show and is the input of whatever comes next.
        expectChain(chain);
    }
    EXPECT_EQ(listSelection(), 0);
}

TEST_F(BasketWindowTest, AddWithoutAFunctionNodeChangesNothing) {
    clickButton(page().CmdAdd, 0); // nothing selected yet
    clickNode(QStringLiteral("Brightness"));
    setSlider(0, 50);
    clickNode(QStringLiteral("Filters"), 0);
    const PixelArray input = state().picture.cFilter.Bits();
    clickButton(page().CmdAdd, 0);
    clickTool(1, 0);
    EXPECT_TRUE(basket().Empty());
    EXPECT_EQ(list().count(), 0);
    EXPECT_TRUE(state().picture.cFilter.bitsRef() == input);
}

TEST_F(BasketWindowTest, TheSelectedNodeAndTheAddedStepAlwaysAgree) {
    // The arrow keys move the selection: the panel follows, so a step added from the selected
    // node carries that node's function, not the one shown before.
    clickNode(QStringLiteral("Brightness"));
    expectPreviews(1);
    QTest::keyClick(page().Lfunctions, Qt::Key_Down);
    ASSERT_TRUE(previewsDone());
    EXPECT_EQ(page().Lfunctions->currentItem()->text(0), QStringLiteral("Contrast"));
    EXPECT_EQ(state().params.CurrentFunctionId, 2);
    EXPECT_EQ(page().CLab->text(), QStringLiteral("[Contrast]"));
    clickButton(page().CmdAdd, 1);
    ASSERT_EQ(basket().Count(), 1);
    EXPECT_EQ(basket().Steps()[0].name, "Contrast");
    EXPECT_EQ(basket().Steps()[0].FunctionId, 2);
}

TEST_F(BasketWindowTest, RemoveMoveRefreshAndStartOverShowTheChainOfTheList) {
    addThree();
    // The middle step goes: the chain without it, its row left behind.
    clickEntry(1);
    clickButton(page().cmdRemove, 3); // two steps, then the repaint
    EXPECT_EQ(listTexts(), (std::vector<std::string>{"Brightness", "Blur"}));
    EXPECT_EQ(listSelection(), -1);
    EXPECT_EQ(basket().Ltray().RowCount(), 3);
    EXPECT_EQ(list().item(1)->data(Qt::UserRole).toInt(), 3);
    expectChain(blur(bright(original())));
    clickTool(2, 0); // nothing selected: nothing happens
    // Blur goes up and stays selected; the moves at the ends do nothing.
    clickEntry(1);
    clickTool(7, 3);
    EXPECT_EQ(listTexts(), (std::vector<std::string>{"Blur", "Brightness"}));
    EXPECT_EQ(listSelection(), 0);
    EXPECT_EQ(list().item(0)->data(Qt::UserRole).toInt(), 3);
    const PixelArray moved = bright(blur(original()));
    expectChain(moved);
    clickTool(7, 0);
    clickEntry(1);
    clickTool(8, 0);
    EXPECT_EQ(listSelection(), 1);
    // Move down on the first swaps it with the second.
    clickEntry(0);
    clickTool(8, 3);
    EXPECT_EQ(listTexts(), (std::vector<std::string>{"Brightness", "Blur"}));
    EXPECT_EQ(listSelection(), 1);
    // The current function (Blur) is applied on top at its next change, not by Refresh.
    setSlider(0, 2);
    clickButton(page().cmdRefresh, 3);
    expectChain(blur(bright(original())));
    // The last step's removal shows the original.
    clickEntry(0);
    clickTool(2, 2);
    clickEntry(0);
    clickTool(2, 1);
    EXPECT_TRUE(basket().Empty());
    expectChain(original());
    // Start Over, Refresh and Remove on an empty basket do nothing.
    clickButton(page().cmdStart, 0);
    clickTool(3, 0);
    clickButton(page().cmdRefresh, 0);
    clickButton(page().cmdRemove, 0);
}

TEST_F(BasketWindowTest, StartOverEmptiesBothListsAndShowsTheOriginal) {
    addThree();
    clickEntry(2);
    clickTool(3, 1);
    EXPECT_EQ(list().count(), 0);
    EXPECT_EQ(basket().Ltray().RowCount(), 0);
    expectChain(original());
    // The next Add starts from the original.
    clickButton(page().CmdAdd, 1);
    EXPECT_EQ(basket().Ltray().RowCount(), 1);
    expectChain(blur(original()));
}

// A replay leaves its last step's values in the fields; Add and the next preview take the
// panel as the user sees it, so Refresh shows exactly what Add showed.
TEST_F(BasketWindowTest, AddRecordsThePanelAsShownAfterAReplay) {
    SpecialFrames& f = s2().frames;
    clickNode(QStringLiteral("Glass"));
    expectPreviews(1);
    QTest::mouseClick(f.oo[3], Qt::LeftButton); // "Squary"
    clickButton(page().CmdAdd, 1);
    expectPreviews(1);
    QTest::mouseClick(f.oo[1], Qt::LeftButton); // "Vertical"
    clickButton(page().cmdRefresh, 2);
    EXPECT_EQ(fields().Pattern, "vertical");
    clickButton(page().CmdAdd, 1);
    EXPECT_EQ(basket().Steps()[1].Pattern, "vertical");
    const PixelArray added = shown();
    EXPECT_TRUE(added == directCall(directCall(original(),
                                               [](cBitFilter& e) { return e.GLASS("squary", 0); }),
                                    [](cBitFilter& e) { return e.GLASS("vertical", 0); }));

    // The pick point: the one picked last, not the last step's.
    clickNode(QStringLiteral("Lens"));
    pickAt(QPoint(40, 30));
    clickButton(page().CmdAdd, 1);
    pickAt(QPoint(150, 120));
    clickButton(page().cmdRefresh, 4);
    EXPECT_EQ(state().pick.PickX, 0.75f);
    EXPECT_EQ(state().pick.PickY, float(120.0 / 174.0));
    clickButton(page().CmdAdd, 1);
    const FunctionStep last = basket().Steps().back();
    EXPECT_EQ(last.PickPixelX, 150.0f);
    EXPECT_EQ(last.PickPixelY, 120.0f);
    const PixelArray shownAtAdd = shown();
    clickButton(page().cmdRefresh, 5);
    EXPECT_TRUE(shown() == shownAtAdd);
}

TEST_F(BasketWindowTest, ADragStartsOnlyFromTheSelectedNodeWithTheDropPicture) {
    QTreeWidget& tree = *page().Lfunctions;
    std::vector<QImage> dragPictures;
    controller().drag.runDrag = [&](QDrag& d) {
        dragPictures.push_back(d.pixmap().toImage());
        EXPECT_TRUE(dropOnList(*d.mimeData(), Qt::CopyAction)); // what exec offers
    };
    // A press, a move of the drag distance, and the release: on the list after a drag (the
    // drag loop takes it from the tree), else on the tree, where it ends a click.
    auto dragFrom = [&](const char* text, Qt::MouseButton button, int events) {
        const QPoint at = tree.visualItemRect(node(QString::fromLatin1(text))).center();
        const QPoint to = at + QPoint(QApplication::startDragDistance() + 2, 0);
        const size_t drags = dragPictures.size();
        expectPreviews(events);
        QTest::mousePress(tree.viewport(), button, {}, at);
        QTest::mouseMove(tree.viewport(), to);
        if (dragPictures.size() > drags)
            QTest::mouseRelease(list().viewport(), button, {}, QPoint(5, 5));
        else
            QTest::mouseRelease(tree.viewport(), button, {}, to);
        EXPECT_TRUE(QTest::qWaitFor([&] { return previewsDone(); })) << text;
    };
    clickNode(QStringLiteral("Brightness"));
    dragFrom("Negative", Qt::LeftButton, 1);    // not the selected node: a click on it
    dragFrom("Brightness", Qt::RightButton, 1); // selects the node and shows it, never drags
    EXPECT_TRUE(dragPictures.empty());

    clickNode(QStringLiteral("Brightness"));
    dragFrom("Brightness", Qt::LeftButton, 1); // the Add after the drop
    ASSERT_EQ(dragPictures.size(), 1u);
    EXPECT_EQ(dragPictures[0].convertToFormat(QImage::Format_ARGB32),
              window->iTab.image(QStringLiteral("drop")).convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(listTexts(), std::vector<std::string>{"Brightness"});

    // A drop offering only a move is not taken: the other side could take it as leave to delete.
    QMimeData text;
    text.setText(QStringLiteral("a file"));
    EXPECT_FALSE(dropOnList(text, Qt::MoveAction));
    QTest::qWait(1);
    EXPECT_EQ(basket().Count(), 1);
}

TEST_F(BasketWindowTest, SaveStartOverAndLoadGiveBackTheSameBasketAndPreview) {
    clickTool(5, 0); // an empty basket: no dialog
    addThree();
    clickNode(QStringLiteral("Swap RGB"));
    expectPreviews(1);
    QTest::mouseClick(s2().frames.chkInvt[2], Qt::LeftButton);
    clickButton(page().CmdAdd, 1);
    clickNode(QStringLiteral("Lens"));
    pickAt(QPoint(40, 30));
    clickButton(page().CmdAdd, 1);
    clickEntry(0);
    clickTool(8, 6); // Negative first
    const std::vector<FunctionStep> steps = basket().Steps();
    const std::vector<std::string> texts = listTexts();
    const PixelArray chain = shown();

    // Cancel writes nothing; a chosen name replaces the file's old contents whole.
    const std::string path = file("chain.kfl");
    writeFile(path, std::vector<uint8_t>(1000, 0xAB));
    fakes->fileDialogs.script.expect("ShowSave(Function List(*.kfl)|*.kfl|||kfl|ask)",
                                     std::nullopt);
    clickTool(5, 0);
    fakes->fileDialogs.script.expect("ShowSave(Function List(*.kfl)|*.kfl|||kfl|ask)", path);
    clickTool(5, 0);
    const std::string bytes = readFile(path);
    ASSERT_EQ(bytes.size(), 5u * 124u);
    EXPECT_EQ(bytes.substr(0, 60), "Negative" + std::string(22, ' ') + "51" + std::string(28, ' '));
    EXPECT_EQ(bytes.substr(124, 10), "Brightness");
    EXPECT_EQ(bytes.substr(184, 4), std::string("\x32\0\0\0", 4)); // P1 = 50

    clickButton(page().cmdStart, 1);
    expectShows(original());
    // The open dialog starts on the file just saved.
    fakes->fileDialogs.script.expect(
        "ShowOpen(Functions List(*.kfl)|*.kfl|" + folder() + "|" + path + ")", path);
    clickTool(4, 5); // one per step; the result painted as it stands
    EXPECT_EQ(listTexts(), texts);
    EXPECT_TRUE(basket().Steps() == steps);
    EXPECT_EQ(listSelection(), -1);
    expectChain(chain);
    // Qt's own dialog shows the filter as the common dialog hands it on.
    EXPECT_EQ(qtNameFilter(QString::fromLatin1(kFunctionListOpenFilter)),
              QStringLiteral("Functions List(*.kfl)"));
}

// Resize previews the picture as it is and the rotation previews on the unchanged canvas:
// once either is added, the next function previews on the chain's result, the picture the
// step makes, as a replay of the basket gives it.
TEST_F(BasketWindowTest, AfterAddingAResizeOrRotationTheNextPreviewStartsFromItsResult) {
    SpecialFrames& f = s2().frames;
    clickNode(QStringLiteral("Resize"));
    f.chkKeepProportions->setValue(1);
    f.chkInterpolate->setValue(0);
    f.txtW->setFocus();
    f.txtW->clear();
    QTest::keyClicks(f.txtW, QStringLiteral("100"));
    clickButton(page().CmdAdd, 1);
    cBitFilter direct;
    direct.BitsResize(original(), 100, 87); // 174 x 100 / 200 = 87
    const PixelArray resized = direct.Bits();
    EXPECT_TRUE(state().picture.cFilter.bitsRef() == resized);
    clickNode(QStringLiteral("Negative"));
    EXPECT_TRUE(shown() == negative(resized));
    expectShows(negative(resized));

    clickNode(QStringLiteral("Rotate Intelligently"));
    expectPreviews(2);
    f.sbDegrees->setAngle(1);
    f.sbDegrees->setAngle(90);
    ASSERT_TRUE(previewsDone());
    clickButton(page().CmdAdd, 1);
    const PixelArray rotated = state().picture.cFilter.Bits();
    EXPECT_EQ(rotated.width(), 87);
    EXPECT_EQ(rotated.height(), 100);
    clickNode(QStringLiteral("Negative"));
    EXPECT_TRUE(shown() == negative(rotated));
    expectShows(negative(rotated));

    // The replay of the two steps ends on the same picture.
    clickButton(page().cmdRefresh, 3);
    EXPECT_TRUE(state().picture.cFilter.bitsRef() == rotated);
    EXPECT_EQ(listTexts(), (std::vector<std::string>{"Resize", "Rotate Intelligently"}));
}

// A step whose values cannot work is refused with a message: a Resize to a height of 0, as
// the boxes take it, and one keeping the proportions of the chain's picture made 1 pixel high.
TEST_F(BasketWindowTest, AddRefusesAResizeToNothingWithAMessage) {
    SpecialFrames& f = s2().frames;
    clickNode(QStringLiteral("Resize"));
    QTest::mouseClick(f.chkKeepProportions, Qt::LeftButton);
    ASSERT_EQ(f.chkKeepProportions->Value(), 0);
    f.txtH->setFocus();
    f.txtH->selectAll();
    QTest::keyClick(f.txtH, Qt::Key_Backspace);
    ASSERT_EQ(f.txtH->text(), QStringLiteral("0"));
    const PixelArray before = state().picture.cFilter.Bits();
    fakes->messages.expect(QStringLiteral("Resize cannot be added: the new height is 0."),
                           MessageIcon::Information, QStringLiteral("Tessaloom"));
    clickButton(page().CmdAdd, 1);
    EXPECT_TRUE(basket().Empty());
    EXPECT_TRUE(list().count() == 0);
    EXPECT_TRUE(state().picture.cFilter.bitsRef() == before);

    // 200 x 1, then 2 wide keeping the proportions: 1 x 2 / 200 rounds to 0.
    f.txtW->setFocus();
    f.txtW->selectAll();
    QTest::keyClicks(f.txtW, QStringLiteral("200"));
    f.txtH->setFocus();
    f.txtH->selectAll();
    QTest::keyClicks(f.txtH, QStringLiteral("1"));
    clickButton(page().CmdAdd, 1);
    ASSERT_EQ(listTexts(), std::vector<std::string>{"Resize"});
    ASSERT_EQ(state().picture.cFilter.BitsHeight(), 1);
    QTest::mouseClick(f.chkKeepProportions, Qt::LeftButton);
    f.txtW->setFocus();
    f.txtW->selectAll();
    QTest::keyClicks(f.txtW, QStringLiteral("2"));
    fakes->messages.expect(QStringLiteral("Resize cannot be added: the new height is 0."),
                           MessageIcon::Information, QStringLiteral("Tessaloom"));
    clickButton(page().CmdAdd, 1);
    EXPECT_EQ(listTexts(), std::vector<std::string>{"Resize"});
    EXPECT_EQ(state().picture.cFilter.BitsWidth(), 200);
}

// Both kinds of list share the window's common dialog: a picture list opened on step 1 is never
// proposed to the function list's save dialog, which asks before it replaces a file.
TEST_F(BasketWindowTest, EachListDialogProposesAFileOfItsOwnKind) {
    const std::string picture = file("pic.png");
    writeFile(picture, std::string("any"));
    const std::string pictures = file("trip.kipl");
    const std::string pictureList = picture + std::string(150 - picture.size(), ' ');
    writeFile(pictures, pictureList);
    Toolbar& step1Tools = *window->Frame_step1->TBSelected;
    fakes->fileDialogs.script.expect("ShowOpen(Picture List(*.kipl)|*.kipl||)", pictures);
    step1Tools.button(3)->click();
    ASSERT_EQ(window->step1().basket().Paths(), std::vector<std::string>{picture});

    addThree();
    const std::string functions = file("chain.kfl");
    fakes->fileDialogs.script.expect(
        "ShowSave(Function List(*.kfl)|*.kfl|" + folder() + "||kfl|ask)", functions);
    clickTool(5, 0);
    EXPECT_EQ(readFile(pictures), pictureList);
    EXPECT_EQ(readFile(functions).size(), 3u * 124u);

    // Each kind proposes its own last file again.
    fakes->fileDialogs.script.expect("ShowSave(Picture List(*.kipl)|*.kipl|" + folder() + "|" +
                                         pictures + "|kipl|ask)",
                                     std::nullopt);
    step1Tools.button(4)->click();
    fakes->fileDialogs.script.expect(
        "ShowOpen(Functions List(*.kfl)|*.kfl|" + folder() + "|" + functions + ")", std::nullopt);
    clickTool(4, 0);
    EXPECT_EQ(readFile(pictures), pictureList);
}

TEST_F(BasketWindowTest, ARefusedListShowsTheMessageAndLeavesTheBasket) {
    addThree();
    const PixelArray chain = shown();
    std::vector<uint8_t> badId = EncodeFunctionList({stored("Odd", 1)});
    badId[30] = '9';
    badId[31] = '9';
    writeFile(file("bad.kfl"), badId);
    writeFile(file("list.txt"), EncodeFunctionList(basket().Steps()));
    // The dialog proposes the last list chosen; after a name of another kind, only its folder.
    const std::pair<const char*, std::string> opens[] = {
        {"list.txt", "ShowOpen(Functions List(*.kfl)|*.kfl||)"},
        {"bad.kfl", "ShowOpen(Functions List(*.kfl)|*.kfl|" + folder() + "|)"},
    };
    for (const auto& [name, call] : opens) {
        SCOPED_TRACE(name);
        fakes->fileDialogs.script.expect(call, file(name));
        fakes->messages.expect(QStringLiteral("This is  not a valid Function List!"),
                               MessageIcon::Critical, QStringLiteral("Invalid Functions List"));
        clickTool(4, 0);
        EXPECT_EQ(listTexts(), (std::vector<std::string>{"Brightness", "Negative", "Blur"}));
        expectChain(chain);
    }
    // A failed save is shown, never taken as saved.
    std::filesystem::create_directory(file("taken.kfl"));
    fakes->fileDialogs.script.expect("ShowSave(Function List(*.kfl)|*.kfl|" + folder() + "|" +
                                         file("bad.kfl") + "|kfl|ask)",
                                     file("taken.kfl"));
    fakes->messages.expect(
        QStringLiteral("The Function List could not be saved: a folder is at the path"),
        MessageIcon::Critical, QStringLiteral("Function List Not Saved"));
    clickTool(5, 0);
}

// A list's length is its records rounded half to even: 434 bytes hold 3.5 records, so 4 steps,
// the last read from its 62 bytes (Brightness 50 fits in the first two of P1).
TEST_F(BasketWindowTest, AListEndingInHalfARecordLoadsItsLastStep) {
    std::vector<uint8_t> bytes =
        EncodeFunctionList({stored("Negative", 51), stored("Brightness", 1, 50),
                            stored("Negative", 51), stored("Brightness", 1, 50)});
    bytes.resize(434);
    writeFile(file("half.kfl"), bytes);
    fakes->fileDialogs.script.expect("ShowOpen(Functions List(*.kfl)|*.kfl||)", file("half.kfl"));
    clickTool(4, 4);
    EXPECT_EQ(listTexts(),
              (std::vector<std::string>{"Negative", "Brightness", "Negative", "Brightness"}));
    expectChain(bright(negative(bright(negative(original())))));
}

// Pending events run inside every step: a handler that runs there sees the list as the basket
// stands, and a change it makes starts the replay again.
TEST_F(BasketWindowTest, AHandlerRunningDuringAReplaySeesAndChangesTheBasketAsItStands) {
    addThree();
    writeFile(file("two.kfl"),
              EncodeFunctionList({stored("Negative", 51), stored("Brightness", 1, 50)}));
    fakes->fileDialogs.script.expect("ShowOpen(Functions List(*.kfl)|*.kfl||)", file("two.kfl"));
    fakes->pendingEvents.runInNext = [&] {
        EXPECT_EQ(listTexts(), (std::vector<std::string>{"Negative", "Brightness"}));
        clickEntry(0);
        QTest::mouseClick(page().cmdRemove, Qt::LeftButton); // no replay of its own
    };
    clickTool(4, 2); // Negative, then Brightness alone
    EXPECT_EQ(listTexts(), std::vector<std::string>{"Brightness"});
    expectChain(bright(original()));
}

// Before any function has been chosen the panel is not ready and previews paint nothing; the
// basket's repaints still show what the basket holds.
TEST_F(BasketWindowTest, BeforeAnyFunctionIsChosenTheRepaintsStillShowTheBasket) {
    writeFile(file("one.kfl"), EncodeFunctionList({stored("Negative", 51)}));
    fakes->fileDialogs.script.expect("ShowOpen(Functions List(*.kfl)|*.kfl||)", file("one.kfl"));
    clickTool(4, 1);
    expectChain(negative(original()));
    clickButton(page().cmdRefresh, 1);
    expectChain(negative(original()));
    clickButton(page().cmdStart, 0);
    expectChain(original());
}

} // namespace
} // namespace tl::test
