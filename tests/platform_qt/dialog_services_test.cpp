#include "platform/qt/file_dialog.h"
#include "platform/qt/message_box.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tl {
namespace {

TEST(FileDialogFilter, OneEntryFiltersInQtsForm) {
    const struct {
        const char* filter;
        const char* qt;
    } cases[] = {
        {"Function List(*.kfl)|*.kfl", "Function List(*.kfl)"},
        {"Picture List(*.kipl)|*.kipl", "Picture List(*.kipl)"},
        {"Images|*.png", "Images (*.png)"},
        {"A|*.a|B(*.b)|*.b", "A (*.a);;B(*.b)"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(qtNameFilter(QString::fromUtf8(c.filter)), c.qt);
}

// Answers with the next name, or Cancel when there is none.
class ScriptedDialogs : public FileDialogService {
public:
    std::optional<std::string> ShowOpen(const FileDialogRequest& r) override { return answer(r); }
    std::optional<std::string> ShowSave(const FileDialogRequest& r) override { return answer(r); }
    std::vector<FileDialogRequest> requests;
    std::vector<std::optional<std::string>> answers;

private:
    std::optional<std::string> answer(const FileDialogRequest& r) {
        requests.push_back(r);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

// Each kind of list proposes its own last file; a kind not chosen yet, or after a name of
// another kind, the folder of the last file chosen. Saving asks before replacing and completes
// the name with the kind's extension.
TEST(CommonDialog, EachKindProposesItsOwnLastFile) {
    ScriptedDialogs dialogs;
    CommonDialog cd(dialogs);
    cd.InitDir = "/home/ann/lists";
    const QString pictures = QStringLiteral("Picture List(*.kipl)|*.kipl");
    const QString functions = QStringLiteral("Function List(*.kfl)|*.kfl");
    dialogs.answers = {"/home/ann/pics/trip.kipl", "/home/ann/fx/a.kfl", std::nullopt,
                       "/home/ann/other/x.txt", std::nullopt};
    EXPECT_EQ(cd.ShowOpen(pictures, "kipl"), "/home/ann/pics/trip.kipl");
    EXPECT_EQ(cd.ShowSave(functions, "kfl"), "/home/ann/fx/a.kfl");
    EXPECT_EQ(cd.ShowSave(pictures, "kipl"), std::nullopt);
    EXPECT_EQ(cd.ShowOpen(functions, "kfl"), "/home/ann/other/x.txt");
    EXPECT_EQ(cd.ShowOpen(functions, "kfl"), std::nullopt);

    const struct {
        QString filter;
        const char* folder;
        const char* file;
        const char* extension;
        bool ask;
    } expected[] = {
        {pictures, "/home/ann/lists", "", "", false},
        {functions, "/home/ann/pics", "", "kfl", true},
        {pictures, "/home/ann/fx", "/home/ann/pics/trip.kipl", "kipl", true},
        {functions, "/home/ann/fx", "/home/ann/fx/a.kfl", "", false},
        {functions, "/home/ann/other", "/home/ann/fx/a.kfl", "", false},
    };
    ASSERT_EQ(dialogs.requests.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const FileDialogRequest& r = dialogs.requests[i];
        EXPECT_EQ(r.filter, expected[i].filter);
        EXPECT_EQ(r.initialFolder, expected[i].folder);
        EXPECT_EQ(r.fileName, expected[i].file);
        EXPECT_EQ(r.extension, expected[i].extension);
        EXPECT_EQ(r.confirmOverwrite, expected[i].ask);
    }
    EXPECT_EQ(cd.LastFile("kfl"), "/home/ann/fx/a.kfl");
}

// Qt's own save dialog, shown but not run: a name without the list's extension gets it before
// the dialog takes it, so its question about an existing file (which this dialog asks) is
// about the name that will be written.
TEST(SaveDialog, CompletesTheNameWithTheExtensionBeforeItTakesIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir(dir.path()).canonicalPath();
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("sub.kfl.d")));
    const struct {
        const char* typed;
        const char* taken;
    } cases[] = {
        {"list", "list.kfl"},       {"trip.v2", "trip.v2.kfl"},         {"list.", "list.kfl"},
        {"Chain.KFL", "Chain.KFL"}, {"sub.kfl.d/x", "sub.kfl.d/x.kfl"},
    };
    const FileDialogRequest request{QStringLiteral("Function List(*.kfl)|*.kfl"),
                                    folder.toStdString(), "", "kfl", true};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::unique_ptr<QFileDialog> dialog = newSaveDialog(nullptr, request);
        EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Function List(*.kfl)")});
        dialog->show();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(edit);
        edit->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->selectedFiles(),
                  QStringList{folder + QLatin1Char('/') + QString::fromUtf8(c.taken)});
    }
    // Without the question where it is not asked for.
    FileDialogRequest quiet = request;
    quiet.confirmOverwrite = false;
    EXPECT_TRUE(newSaveDialog(nullptr, quiet)->testOption(QFileDialog::DontConfirmOverwrite));
}

// Qt's open and save dialogs of the list files: over the window they belong to while it is
// shown, kept with it by the window manager; the file taken is the answer.
TEST(FileDialogs, OpenOverTheWindowTheyBelongTo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir(dir.path()).canonicalPath();
    const QString list = folder + QStringLiteral("/chain.kfl");
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QWidget owner;
    owner.setGeometry(300, 200, 500, 400);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    QtFileDialogService dialogs;
    std::vector<std::pair<QFileDialog::AcceptMode, QWidget*>> shown;
    dialogs.runModal = [&](QFileDialog& d) {
        shown.emplace_back(d.acceptMode(), d.parentWidget());
        d.show(); // placed as Qt places a dialog with a parent
        if (QWidget* parent = d.parentWidget()) {
            EXPECT_EQ(d.windowHandle()->transientParent(), parent->windowHandle());
            EXPECT_TRUE(parent->frameGeometry().contains(d.frameGeometry().center()));
        }
        d.hide(); // nothing taken
    };
    const FileDialogRequest request{QStringLiteral("Function List(*.kfl)|*.kfl"),
                                    folder.toStdString(), "", "kfl", true};
    const auto showBoth = [&] {
        EXPECT_EQ(dialogs.ShowOpen(request), std::nullopt);
        EXPECT_EQ(dialogs.ShowSave(request), std::nullopt);
    };
    showBoth(); // no owner
    dialogs.setOwner(&owner);
    showBoth();
    owner.hide();
    showBoth(); // the owner hidden
    constexpr auto open = QFileDialog::AcceptOpen, save = QFileDialog::AcceptSave;
    EXPECT_EQ(shown, (std::vector<std::pair<QFileDialog::AcceptMode, QWidget*>>{{open, nullptr},
                                                                                {save, nullptr},
                                                                                {open, &owner},
                                                                                {save, &owner},
                                                                                {open, nullptr},
                                                                                {save, nullptr}}));

    dialogs.runModal = [&](QFileDialog& d) {
        EXPECT_EQ(d.fileMode(), QFileDialog::ExistingFile);
        d.show();
        d.selectFile(list);
        static_cast<QDialog&>(d).accept(); // as the dialog's Open button does
    };
    EXPECT_EQ(dialogs.ShowOpen(request), list.toStdString());
}

TEST(MessageBox, UntitledBoxesShowTheProgramsName) {
    EXPECT_EQ(messageTitle({}), QStringLiteral("Tessaloom"));
    EXPECT_EQ(messageTitle(QStringLiteral("Help Files Missing!")),
              QStringLiteral("Help Files Missing!"));
}

// A box opens over the window it belongs to: its owner, or a modal window open above the owner;
// with no owner shown it belongs to none.
TEST(MessageBox, OpensOverTheWindowItBelongsTo) {
    QWidget owner;
    owner.setGeometry(300, 200, 500, 400);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QDialog modal(&owner);
    modal.setWindowModality(Qt::ApplicationModal);
    modal.setGeometry(100, 100, 200, 150);

    QtMessageBoxService messages;
    std::vector<QWidget*> parents;
    messages.runModal = [&](QMessageBox& box) {
        parents.push_back(box.parentWidget());
        EXPECT_EQ(box.text(), QStringLiteral("Invalid Path"));
        EXPECT_EQ(box.icon(), QMessageBox::Information);
        box.show(); // placed as Qt places a box with a parent
        if (QWidget* parent = box.parentWidget()) {
            EXPECT_EQ(box.windowHandle()->transientParent(), parent->windowHandle());
            EXPECT_TRUE(parent->frameGeometry().contains(box.frameGeometry().center()));
        }
        box.hide();
    };
    const auto show = [&] {
        messages.MsgBox(QStringLiteral("Invalid Path"), MessageIcon::Information);
    };
    show(); // no owner
    messages.setOwner(&owner);
    show();
    modal.show();
    show(); // from inside a modal window
    modal.hide();
    owner.hide();
    show(); // the owner hidden
    EXPECT_EQ(parents, (std::vector<QWidget*>{nullptr, &owner, &modal, nullptr}));
    {
        QWidget gone;
        messages.setOwner(&gone);
    }
    EXPECT_EQ(messages.owner(), nullptr); // an owner closed for good is forgotten
}

} // namespace
} // namespace tl
