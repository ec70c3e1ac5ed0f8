#pragma once
// `fBrowse`, the folder chooser: a small fixed window with a folder tree and the buttons
// "Cancel" and "Select", from which the user picks the destination folder of the batch. The
// result is `BrowsedFolder` (folder_choice.h): the chosen folder after Select, "" after Cancel,
// Escape or a close by the window manager. Select is the default button (Enter); it is enabled
// once the tree reports a folder and stays so. "Invalid Path" goes to the message sink.
#include "platform/qt/folder_chooser.h"
#include "workbench/windows/folder_choice.h"

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace tl {

class FolderTree;

class fBrowse : public QDialog {
    Q_OBJECT
public:
    // Built and loaded (`Form_Load`): the tree opens at the destination text's folder when it
    // names one. Show it modally with ShowFolderChooser, or modeless (show()) in tests.
    fBrowse(const std::string& destinationText, MessageSink message, QWidget* owner = nullptr);

    FolderTree& fT() const { return *fT_; }
    QPushButton& cmdCancel() const { return *cmdCancel_; }
    QPushButton& cmdOK() const { return *cmdOK_; }
    QLabel& FileName() const { return *fileName_; } // the path holder, below the visible area
    const FolderChoice& choice() const { return choice_; }

public slots:
    // Escape and a close by the window manager cancel.
    void reject() override;

private:
    void fT_SelectionChange(const QString& path);
    void fT_DblClick();
    void cmdOK_Click();

    FolderChoice choice_;
    MessageSink message_;
    FolderTree* fT_;
    QPushButton* cmdCancel_;
    QPushButton* cmdOK_;
    QLabel* fileName_;
};

// Runs a modal window; tests pass their own to answer it without a modal loop.
using RunModal = std::function<void(QDialog&)>;

// Shows the chooser modally (through `run`, exec() by default), centred on the owner, and
// returns BrowsedFolder once it closes.
std::string ShowFolderChooser(QWidget* owner, const std::string& destinationText,
                              MessageSink message, const RunModal& run = {});

// The program's folder chooser: fBrowse over its owner, its messages shown by the message-box
// service.
class BrowseFolderChooser : public FolderChooser {
public:
    explicit BrowseFolderChooser(MessageBoxService& messages) : messages_(messages) {}
    std::string BrowseFolder(const std::string& current) override;

    RunModal runModal; // exec() unless replaced

private:
    MessageBoxService& messages_;
};

} // namespace tl
