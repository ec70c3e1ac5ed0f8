#include "platform/qt/file_dialog.h"
#include "platform/qt/message_box.h"

#include <gtest/gtest.h>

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

TEST(CommonDialog, KeepsItsFolderAndLastFileName) {
    ScriptedDialogs dialogs;
    CommonDialog cd(dialogs);
    cd.InitDir = "/home/ann/lists";
    dialogs.answers = {"/home/ann/lists/a.kfl", std::nullopt};
    EXPECT_EQ(cd.ShowSave(QStringLiteral("Function List(*.kfl)|*.kfl")), "/home/ann/lists/a.kfl");
    EXPECT_EQ(cd.ShowOpen(QStringLiteral("Functions List(*.kfl)|*.kfl")), std::nullopt);
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(dialogs.requests[0].fileName, "");
    EXPECT_EQ(dialogs.requests[0].initialFolder, "/home/ann/lists");
    EXPECT_EQ(dialogs.requests[1].fileName, "/home/ann/lists/a.kfl");
    EXPECT_EQ(dialogs.requests[1].filter, QStringLiteral("Functions List(*.kfl)|*.kfl"));
    EXPECT_EQ(cd.FileName, "/home/ann/lists/a.kfl"); // Cancel keeps it
}

TEST(MessageBox, UntitledBoxesShowTheProgramsName) {
    EXPECT_EQ(messageTitle({}), QStringLiteral("Tessaloom"));
    EXPECT_EQ(messageTitle(QStringLiteral("Help Files Missing!")),
              QStringLiteral("Help Files Missing!"));
}

} // namespace
} // namespace tl
