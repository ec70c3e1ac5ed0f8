#include "workbench/windows/step1_controller.h"

#include "../fakes.h"
#include "engine/image_io/image_loader.h"
#include "tests/workbench/workbench_files.h"
#include "ui/splitter.h"
#include "workbench/windows/batch_window.h"
#include "workbench/windows/folder_tree.h"
#include "workbench/windows/list_view.h"
#include "workbench/windows/picture_box.h"
#include "workbench/windows/status_bar.h"
#include "workbench/windows/step1_page.h"
#include "workbench/windows/toolbar.h"

#include <QDrag>
#include <QDropEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tl {
namespace {

namespace fs = std::filesystem;

// Passes every message on to the fakes and notes what the basket showed at that moment, so a
// test sees in which order a handler wrote the status and showed its message.
class MessagesSeenWithBasket : public MessageBoxService {
public:
    explicit MessagesSeenWithBasket(MessageBoxService& inner) : inner_(inner) {}
    void MsgBox(const QString& text, MessageIcon icon, const QString& title) override {
        if (window) seen.push_back({window->SB->panelText(3), rowsShown()});
        inner_.MsgBox(text, icon, title);
    }
    int rowsShown() const { return window->Frame_step1->lvSelected->topLevelItemCount(); }

    struct Seen {
        QString basketStatus;
        int basketRows;
        friend bool operator==(const Seen&, const Seen&) = default;
    };
    const fBatch* window = nullptr;
    std::vector<Seen> seen;

private:
    MessageBoxService& inner_;
};

// The main window over a folder of pictures made here, loaded and shown, on fake services.
class Step1 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        folder = dir.file("Bilder été");
        fs::create_directories(folder + "/sub folder");
        fs::create_directories(folder + "/empty");
        ASSERT_TRUE(test::writePicture(file("beach.jpg"), 64, 48, "JPG"));
        ASSERT_TRUE(test::writeFile(file("Logo.GIF"),
                                    test::gifBytes(6, 2, [](int x, int) { return x >= 3; })));
        ASSERT_TRUE(test::writePicture(file("PHOTO.JPG"), 40, 20, "JPG"));
        ASSERT_TRUE(test::writePicture(file("Forêt d'été.png"), 400, 100, "PNG"));
        ASSERT_TRUE(test::writeFile(file("raw.pcx"), std::string(1536, 'x'))); // no picture
        ASSERT_TRUE(test::writeFile(file("notes.txt"), "not listed"));
        ASSERT_TRUE(test::writeFile(file("no extension"), "not listed"));
        ASSERT_TRUE(test::writePicture(file("sub folder/inner.png"), 4, 4, "PNG"));

        config = defaultStartupConfig(dir.file("program"));
        config.SourceFolder.assign(folder);
        window = std::make_unique<fBatch>(services, config, store);
        messages.window = window.get();
        window->Form_Load();
        window->resize(1000, 760);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    std::string file(const std::string& name) const { return folder + "/" + name; }
    Step1Page& page() { return *window->Frame_step1; }
    ListView& folderList() { return *page().lvFolder; }
    ListView& basketList() { return *page().lvSelected; }
    const ImageBasket& basket() { return window->step1().basket(); }
    QString status(int panel) { return window->SB->panelText(panel); }

    static QStringList column(const ListView& list, int c) {
        QStringList texts;
        for (int i = 0; i < list.topLevelItemCount(); ++i) texts << list.topLevelItem(i)->text(c);
        return texts;
    }
    static std::vector<Qt::CheckState> ticks(const ListView& list) {
        std::vector<Qt::CheckState> states;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            states.push_back(list.topLevelItem(i)->checkState(0));
        return states;
    }
    static QImage argb(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); }
    QImage typeIcon(const char* key) { return argb(window->iSmallFormat.image(QString(key))); }
    static QImage rowIcon(const ListView& list, int row) {
        return argb(list.topLevelItem(row)->icon(0).pixmap(16, 16).toImage());
    }

    // A left click in the middle of a row (away from its check box).
    static void click(ListView& list, int row, Qt::KeyboardModifiers keys = {}) {
        QTreeWidgetItem* item = list.topLevelItem(row);
        ASSERT_NE(item, nullptr);
        list.scrollToItem(item);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, keys,
                          list.visualItemRect(item).center());
    }
    void press(Toolbar& toolbar, int button) {
        QTest::mouseClick(toolbar.button(button), Qt::LeftButton);
    }

    test::TempDir dir;
    std::string folder;
    test::Fakes fakes;
    MessagesSeenWithBasket messages{fakes.messages};
    Services services{messages,           fakes.fileDialogs,       fakes.shell,
                      fakes.singleCopy,   fakes.pendingEvents,     fakes.folderChooser,
                      fakes.colourPicker, "/nonexistent/tessaloom"};
    test::CallLog storeLog;
    test::FakeStore store{storeLog};
    StartupConfig config;
    std::unique_ptr<fBatch> window;
};

const QString kDuplicates = QStringLiteral(" File(s) already existed in the Basket. There were not "
                                           "added!");

TEST_F(Step1, TheFolderTreeChoosesTheListedFolder) {
    // Sorted by name, letter case ignored; only the accepted extensions, in any letter case.
    EXPECT_EQ(column(folderList(), 0),
              QStringList({"beach.jpg", "Forêt d'été.png", "Logo.GIF", "PHOTO.JPG", "raw.pcx"}));
    const QString separator = QLocale::system().decimalPoint();
    EXPECT_EQ(folderList().topLevelItem(4)->text(1), "1" + separator + "5 KB"); // 1,536 bytes
    EXPECT_EQ(ticks(folderList()), std::vector<Qt::CheckState>(5, Qt::Checked));
    EXPECT_EQ(rowIcon(folderList(), 0), typeIcon("jpg"));
    EXPECT_EQ(rowIcon(folderList(), 3), typeIcon("jpg")); // PHOTO.JPG by its lower-case key
    EXPECT_EQ(rowIcon(folderList(), 2), typeIcon("gif"));
    EXPECT_EQ(rowIcon(folderList(), 4), typeIcon("pcx"));
    EXPECT_EQ(status(4), "Selected File(s):5");
    EXPECT_EQ(status(5).toStdString(), "Current Directory : " + folder);
    EXPECT_EQ(config.SourceFolder.trimmed(), folder);

    const std::string sub = folder + "/sub folder";
    ASSERT_TRUE(page().FT->SelectFolder(QString::fromStdString(sub)));
    EXPECT_EQ(column(folderList(), 0), QStringList({"inner.png"}));
    EXPECT_EQ(status(4), "Selected File(s):1");
    EXPECT_EQ(status(5).toStdString(), "Current Directory : " + sub);
    EXPECT_EQ(config.SourceFolder.trimmed(), sub);
    EXPECT_EQ(window->step1().folderList().Folder(), sub);
}

TEST_F(Step1, AStoredFolderThatIsGoneListsNothing) {
    config.SourceFolder.assign(dir.file("gone"));
    fBatch fresh(services, config, store);
    fresh.Form_Load();
    EXPECT_EQ(fresh.Frame_step1->lvFolder->topLevelItemCount(), 0);
    EXPECT_EQ(fresh.SB->panelText(5), QString());
    EXPECT_EQ(config.SourceFolder.trimmed(), dir.file("gone"));
}

TEST_F(Step1, TicksOfTheUserAndOfTheToolbarChooseWhatButtonThreeAdds) {
    // The user clears two ticks: with the space bar, and with the mouse on the check box.
    click(folderList(), 0);
    QTest::keyClick(&folderList(), Qt::Key_Space);
    QTreeWidgetItem* logo = folderList().topLevelItem(2);
    const QRect row = folderList().visualItemRect(logo);
    QStyleOptionViewItem box;
    box.initFrom(folderList().viewport());
    box.rect = QRect(row.left(), row.top(), folderList().columnWidth(0), row.height());
    box.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                   QStyleOptionViewItem::HasDecoration;
    const QRect indicator =
        folderList().style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box);
    QTest::mouseClick(folderList().viewport(), Qt::LeftButton, {}, indicator.center());
    ASSERT_EQ(ticks(folderList()),
              std::vector<Qt::CheckState>(
                  {Qt::Unchecked, Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Checked}));

    press(*page().TBFolder, 3);
    EXPECT_EQ(column(basketList(), 0), QStringList({"Forêt d'été", "PHOTO", "raw"}));
    EXPECT_EQ(column(basketList(), 1), QStringList(3, QString::fromStdString(folder)));
    EXPECT_EQ(rowIcon(basketList(), 0), typeIcon("png"));
    EXPECT_EQ(status(3), "Basket: 3 file(s)");

    // Ticks cleared by the toolbar: nothing to add, no message, the status all the same.
    press(*page().TBFolder, 2);
    EXPECT_EQ(ticks(folderList()), std::vector<Qt::CheckState>(5, Qt::Unchecked));
    window->SB->setPanelText(3, "-");
    press(*page().TBFolder, 3);
    EXPECT_EQ(status(3), "Basket: 3 file(s)");
    EXPECT_EQ(basket().Count(), 3u);

    // All ticked again: two new rows, three refused; the message comes before the status.
    press(*page().TBFolder, 1);
    EXPECT_EQ(ticks(folderList()), std::vector<Qt::CheckState>(5, Qt::Checked));
    fakes.messages.expect("3" + kDuplicates, MessageIcon::Information, "Tessaloom");
    press(*page().TBFolder, 3);
    EXPECT_EQ(column(basketList(), 0),
              QStringList({"Forêt d'été", "PHOTO", "raw", "beach", "Logo"}));
    ASSERT_EQ(messages.seen.size(), 1u);
    EXPECT_EQ(messages.seen[0], (MessagesSeenWithBasket::Seen{"Basket: 3 file(s)", 5}));
    EXPECT_EQ(status(3), "Basket: 5 file(s)");

    // An empty folder list: nothing happens at all, not even the status.
    ASSERT_TRUE(page().FT->SelectFolder(QString::fromStdString(folder + "/empty")));
    window->SB->setPanelText(3, "-");
    press(*page().TBFolder, 3);
    EXPECT_EQ(status(3), "-");
}

TEST_F(Step1, EnterAddsTheSelectedRowsWithTheirExtensions) {
    click(folderList(), 0);
    click(folderList(), 3, Qt::ControlModifier);
    QTest::keyClick(&folderList(), Qt::Key_Return);
    EXPECT_EQ(column(basketList(), 0), QStringList({"beach.jpg", "PHOTO.JPG"}));
    EXPECT_EQ(column(basketList(), 1), QStringList(2, QString::fromStdString(folder)));
    EXPECT_EQ(basket().Paths(), std::vector<std::string>({file("beach.jpg"), file("PHOTO.JPG")}));
    EXPECT_EQ(status(3), "Basket: 2 file(s)");

    // The keypad's Enter too; one of the two is in the basket already.
    click(folderList(), 0);
    click(folderList(), 1, Qt::ControlModifier);
    fakes.messages.expect("1" + kDuplicates, MessageIcon::Information, "Tessaloom");
    QTest::keyClick(&folderList(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(column(basketList(), 0), QStringList({"beach.jpg", "PHOTO.JPG", "Forêt d'été.png"}));
    EXPECT_EQ(messages.seen, std::vector<MessagesSeenWithBasket::Seen>({{"Basket: 2 file(s)", 3}}));
    EXPECT_EQ(status(3), "Basket: 3 file(s)");

    // Other keys add nothing.
    QTest::keyClick(&folderList(), Qt::Key_Delete);
    EXPECT_EQ(basket().Count(), 3u);
}

// Two files whose names differ only in letter case are two files.
TEST_F(Step1, ARowDraggedOntoTheBasketIsAdded) {
    fs::create_directories(folder + "/cases");
    ASSERT_TRUE(test::writePicture(file("cases/Twin.png"), 2, 2, "PNG"));
    ASSERT_TRUE(test::writePicture(file("cases/twin.png"), 2, 2, "PNG"));
    ASSERT_TRUE(page().FT->SelectFolder(QString::fromStdString(folder + "/cases")));
    ASSERT_EQ(column(folderList(), 0), QStringList({"Twin.png", "twin.png"}));

    const auto drop = [&](const QMimeData& data) {
        const QPoint at = basketList().viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(basketList().viewport(), &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(basketList().viewport(), &dropped);
        return enter.isAccepted() && dropped.isAccepted();
    };
    // The user lets go over the basket while the drag runs.
    int drags = 0;
    QImage dragIcon;
    window->step1().runDrag = [&](QDrag& drag) {
        ++drags;
        dragIcon = argb(drag.pixmap().toImage());
        EXPECT_TRUE(drop(*drag.mimeData()));
    };
    const auto dragRow = [&](int row, Qt::MouseButton button) {
        const QPoint at = folderList().visualItemRect(folderList().topLevelItem(row)).center();
        QTest::mousePress(folderList().viewport(), button, {}, at);
        QTest::mouseMove(folderList().viewport(), at + QPoint(5, 5));
        QTest::mouseMove(folderList().viewport(), at + QPoint(40, 40));
        QCoreApplication::processEvents(); // the drop is handled once the drag has ended
        QTest::mouseRelease(folderList().viewport(), button, {}, at + QPoint(40, 40));
    };

    // A press on a row that was not selected only selects it; the right button drags nothing.
    dragRow(0, Qt::LeftButton);
    click(folderList(), 0);
    dragRow(0, Qt::RightButton);
    EXPECT_EQ(drags, 0);
    click(folderList(), 0);
    dragRow(0, Qt::LeftButton);
    ASSERT_EQ(drags, 1);
    EXPECT_EQ(dragIcon, argb(window->iTab.image(QStringLiteral("drop"))));
    EXPECT_EQ(column(basketList(), 0), QStringList({"Twin"}));
    EXPECT_EQ(column(basketList(), 1), QStringList({QString::fromStdString(folder + "/cases")}));
    EXPECT_EQ(status(3), "Basket: 1 file(s)");

    // Both rows: the other is added, the first refused; the status comes before the message.
    click(folderList(), 0);
    click(folderList(), 1, Qt::ControlModifier);
    fakes.messages.expect("1" + kDuplicates, MessageIcon::Information, "Tessaloom");
    dragRow(1, Qt::LeftButton);
    EXPECT_EQ(drags, 2);
    EXPECT_EQ(column(basketList(), 0), QStringList({"Twin", "twin"}));
    EXPECT_EQ(messages.seen, std::vector<MessagesSeenWithBasket::Seen>({{"Basket: 2 file(s)", 2}}));

    // Nothing else is taken: other data, or rows of another list.
    click(folderList(), 0);
    QMimeData text;
    text.setText(QString::fromStdString(file("beach.jpg")));
    EXPECT_FALSE(drop(text));
    QMimeData other;
    other.setData(ListView::kRowsMimeType, "lvSelected");
    drop(other);
    QCoreApplication::processEvents();
    EXPECT_EQ(basket().Count(), 2u);
}

TEST_F(Step1, RemovalKeepsTheOtherRowsInOrder) {
    press(*page().TBFolder, 3);
    ASSERT_EQ(basket().Count(), 5u);
    click(basketList(), 1);
    click(basketList(), 3, Qt::ControlModifier);
    press(*page().TBSelected, 1);
    EXPECT_EQ(column(basketList(), 0), QStringList({"beach", "Logo", "raw"}));
    EXPECT_EQ(basket().Paths(),
              std::vector<std::string>({file("beach.jpg"), file("Logo.GIF"), file("raw.pcx")}));
    EXPECT_EQ(status(3), "Basket: 3 file(s)");

    // Delete with nothing selected removes nothing and writes the status.
    basketList().clearSelection();
    window->SB->setPanelText(3, "-");
    QTest::keyClick(&basketList(), Qt::Key_Delete);
    EXPECT_EQ(status(3), "Basket: 3 file(s)");

    // Delete removes the selected rows, here a run of neighbours.
    click(basketList(), 1);
    click(basketList(), 2, Qt::ShiftModifier);
    QTest::keyClick(&basketList(), Qt::Key_Delete);
    EXPECT_EQ(column(basketList(), 0), QStringList({"beach"}));

    press(*page().TBSelected, 2);
    EXPECT_EQ(basketList().topLevelItemCount(), 0);
    EXPECT_TRUE(basket().Empty());
    window->SB->setPanelText(3, "-");
    QTest::keyClick(&basketList(), Qt::Key_Delete);
    EXPECT_EQ(status(3), "Basket: 0 file(s)");
}

TEST_F(Step1, PictureListsSaveAndLoadTheBasket) {
    // An empty basket shows no dialog.
    press(*page().TBSelected, 4);
    EXPECT_EQ(status(3), "Basket: 0 file(s)");

    click(folderList(), 0);
    click(folderList(), 1, Qt::ControlModifier);
    click(folderList(), 3, Qt::ControlModifier);
    QTest::keyClick(&folderList(), Qt::Key_Return); // texts keep their extensions
    const std::string list = dir.file("trip é.kipl");
    // The save dialog completes the name with ".kipl" and asks before replacing a file.
    fakes.fileDialogs.script.expect("ShowSave(Picture List(*.kipl)|*.kipl|||kipl|ask)", list);
    press(*page().TBSelected, 4);
    std::string expected;
    for (const char* name : {"beach.jpg", "Forêt d'été.png", "PHOTO.JPG"})
        expected += file(name) + std::string(150 - file(name).size(), ' ');
    EXPECT_EQ(test::readFile(list), expected);

    press(*page().TBSelected, 2);
    const std::string opened = "ShowOpen(Picture List(*.kipl)|*.kipl|" + dir.path() + "|";
    fakes.fileDialogs.script.expect(opened + list + ")", list);
    press(*page().TBSelected, 3);
    EXPECT_EQ(column(basketList(), 0), QStringList({"beach", "Forêt d'été", "PHOTO"}));
    EXPECT_EQ(column(basketList(), 1), QStringList(3, QString::fromStdString(folder)));
    EXPECT_EQ(rowIcon(basketList(), 2), typeIcon("jpg"));
    EXPECT_EQ(status(3), "Basket: 3 file(s)");

    // A file gone since: left out, and reported once the basket shows the others.
    fs::remove(file("PHOTO.JPG"));
    fakes.fileDialogs.script.expect(opened + list + ")", list);
    fakes.messages.expect(
        "1 files in this picture List are no longer valid! They will be not listed.",
        MessageIcon::Critical, "INVALID FILE ASSOCIATIONS!");
    press(*page().TBSelected, 3);
    EXPECT_EQ(column(basketList(), 0), QStringList({"beach", "Forêt d'été"}));
    ASSERT_EQ(messages.seen.size(), 1u);
    EXPECT_EQ(messages.seen[0].basketRows, 2);

    // Another extension is refused and Cancel changes nothing; the status is written after each.
    const std::string text = dir.file("trip.txt");
    fakes.fileDialogs.script.expect(opened + list + ")", text);
    fakes.messages.expect("This is  not a valid picture List!", MessageIcon::Critical,
                          "INVALID PICTURE LIST");
    press(*page().TBSelected, 3);
    // A name of another kind is not proposed again.
    fakes.fileDialogs.script.expect(opened + list + ")", std::nullopt);
    window->SB->setPanelText(3, "-");
    press(*page().TBSelected, 3);
    EXPECT_EQ(column(basketList(), 0), QStringList({"beach", "Forêt d'été"}));
    EXPECT_EQ(status(3), "Basket: 2 file(s)");
}

TEST_F(Step1, AClickOnTheOnlySelectedRowPreviewsItsFile) {
    click(folderList(), 0);
    EXPECT_EQ(page().LFileName->text(), "beach.jpg");
    EXPECT_EQ(page().LType->text(), "JPG");
    EXPECT_EQ(page().LResolution->text(), "64 x 48");
    EXPECT_EQ(page().LLocation->text().toStdString(), file("beach.jpg"));
    EXPECT_EQ(status(4), "beach.jpg 64 x 48");
    EXPECT_EQ(argb(window->SB->panelIcon(4)), typeIcon("jpg"));
    // Smaller than the pane less its margin: full size, centred.
    const PictureBoxControl& shown = *page().PPreview;
    const QWidget& pane = *page().Preview;
    ASSERT_TRUE(shown.isVisible());
    EXPECT_EQ(shown.size(), QSize(64, 48));
    EXPECT_LE(std::abs(2 * shown.x() + 64 - pane.width()), 1);
    EXPECT_LE(std::abs(2 * shown.y() + 48 - pane.height()), 1);
    EXPECT_GT(qRed(shown.Image().pixel(2, 24)), 200); // red left half, blue right half
    EXPECT_GT(qBlue(shown.Image().pixel(61, 24)), 200);

    // Two selected rows: a click shows nothing new.
    click(folderList(), 2, Qt::ControlModifier);
    EXPECT_EQ(page().LFileName->text(), "beach.jpg");

    // A basket row, read by the picture loader.
    click(folderList(), 2);
    QTest::keyClick(&folderList(), Qt::Key_Return);
    click(basketList(), 0);
    EXPECT_EQ(page().LFileName->text(), "Logo.GIF");
    EXPECT_EQ(page().LType->text(), "GIF");
    EXPECT_EQ(page().LResolution->text(), "6 x 2");
    EXPECT_EQ(LoadedBpp, 8);
    EXPECT_EQ(argb(window->SB->panelIcon(4)), typeIcon("gif"));
    EXPECT_EQ(shown.size(), QSize(6, 2));

    // A file no loader reads: its name and path, no size, no picture.
    click(folderList(), 4);
    EXPECT_EQ(page().LFileName->text(), "raw.pcx");
    EXPECT_EQ(page().LType->text(), "PCX");
    EXPECT_EQ(page().LResolution->text(), QString());
    EXPECT_EQ(page().LLocation->text().toStdString(), file("raw.pcx"));
    EXPECT_EQ(status(4), "raw.pcx");
    EXPECT_EQ(argb(window->SB->panelIcon(4)), typeIcon("pcx"));
    EXPECT_FALSE(shown.isVisible());
}

TEST_F(Step1, AnUnreadableFileIsListedButNotShown) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
    const std::string locked = folder + "/empty/locked.png";
    ASSERT_TRUE(test::writePicture(locked, 4, 4, "PNG"));
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    ASSERT_TRUE(page().FT->SelectFolder(QString::fromStdString(folder + "/empty")));
    ASSERT_EQ(column(folderList(), 0), QStringList({"locked.png"}));
    click(folderList(), 0);
    EXPECT_EQ(page().LFileName->text(), "locked.png");
    EXPECT_EQ(page().LResolution->text(), QString());
    EXPECT_FALSE(page().PPreview->isVisible());
}

TEST_F(Step1, AnExtensionWithoutATypeIconLeavesThePanelsIcon) {
    ASSERT_TRUE(test::writeFile(file("odd.xyz"), "no picture"));
    const std::string list = dir.file("odd.kipl");
    ASSERT_TRUE(
        test::writeFile(list, file("odd.xyz") + std::string(150 - file("odd.xyz").size(), ' ')));
    fakes.fileDialogs.script.expect("ShowOpen(Picture List(*.kipl)|*.kipl||)", list);
    press(*page().TBSelected, 3);
    ASSERT_EQ(column(basketList(), 0), QStringList({"odd"}));
    EXPECT_TRUE(basketList().topLevelItem(0)->icon(0).isNull());

    click(folderList(), 2); // Logo.GIF
    click(basketList(), 0);
    EXPECT_EQ(page().LFileName->text(), "odd.xyz");
    EXPECT_EQ(page().LType->text(), "XYZ");
    EXPECT_EQ(status(4), "odd.xyz");
    EXPECT_EQ(argb(window->SB->panelIcon(4)), typeIcon("gif"));
}

// A resize or a splitter drag fits the copy again without reading the file.
TEST_F(Step1, ThePreviewFollowsItsPane) {
    click(folderList(), 1); // 400 x 100, wider than the pane
    const PictureBoxControl& shown = *page().PPreview;
    QWidget& pane = *page().Preview;
    ASSERT_LT(pane.width(), 410);
    ASSERT_TRUE(shown.isVisible());
    // Fitted to the pane's width less 10 pixels; a quarter of that high.
    EXPECT_EQ(shown.width(), pane.width() - 10);
    EXPECT_LE(std::abs(4 * shown.height() - shown.width()), 4);
    EXPECT_EQ(shown.x(), 5);

    fs::remove(file("Forêt d'été.png"));
    Splitter& bar = *page().bs14;
    bar.setSplitterPosition(bar.SplitterPosition() - 10);
    window->bs14_SplitComplete();
    ASSERT_TRUE(shown.isVisible());
    EXPECT_EQ(shown.width(), pane.width() - 10);
    EXPECT_GT(qRed(shown.Image().pixel(1, shown.height() / 2)), 200);

    // Less than 10 pixels for the picture: hidden; larger again: shown.
    pane.resize(9, pane.height());
    window->bs13_SplitComplete();
    EXPECT_FALSE(shown.isVisible());
    window->resize(1001, 760);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isVisible(); }));
    EXPECT_EQ(shown.width(), pane.width() - 10);
}

} // namespace
} // namespace tl
