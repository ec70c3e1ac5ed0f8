/*
 * Builds the folder chooser window and passes its events to a FolderChoice, which holds the rules;
 * the window places the controls and acts on the answers it gets. Selection reports from the tree
 * fill the path label and enable Select. A double click or Select closes the window when
 * FolderChoice accepts the held path, and Cancel or reject clears the result. ShowFolderChooser
 * runs the window and returns the shared BrowsedFolder that these handlers set.
 */
#include "workbench/windows/browse.h"

#include "platform/core/guarded.h"
#include "workbench/windows/folder_tree.h"

#include <QLabel>
#include <QPushButton>

namespace tl {

namespace {

// The design in twips; the window measures in pixels (15 twips to a pixel).
QRect twips(int left, int top, int width, int height) {
    // Integer division drops the remainder: 5475 twips give 365 pixels, and 345 give 23.
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

} // namespace

fBrowse::fBrowse(const std::string& destinationText, MessageSink message, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      message_(std::move(message)), fT_(new FolderTree(this)),
      cmdCancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      cmdOK_(new QPushButton(QStringLiteral("Select"), this)), fileName_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Select Folder"));
    setFixedSize(twips(0, 0, 5475, 5925).size());
    fT_->setObjectName(QStringLiteral("fT"));
    fT_->setGeometry(twips(120, 120, 5295, 5100));
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setGeometry(twips(3240, 5400, 1020, 345));
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setGeometry(twips(4320, 5400, 1020, 345));
    // Select stays off until the tree reports a folder, which fT_SelectionChange passes on.
    cmdOK_->setEnabled(false);
    cmdOK_->setDefault(true);
    fileName_->setObjectName(QStringLiteral("FileName"));
    // Its top of 6120 twips is 408 pixels, past the window's fixed 395-pixel height, so the label
    // holds the path without being seen.
    fileName_->setGeometry(twips(480, 6120, 3015, 255));
    setTabOrder(fT_, cmdCancel_);
    setTabOrder(cmdCancel_, cmdOK_);
    fT_->setFocus();

    connect(fT_, &FolderTree::FolderSelected, this, &fBrowse::fT_SelectionChange);
    connect(fT_, &FolderTree::FolderDoubleClicked, this, &fBrowse::fT_DblClick);
    connect(cmdOK_, &QPushButton::clicked, this, &fBrowse::cmdOK_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &fBrowse::reject);

    // Form_Load: the tree reports the preselected folder, which fills the holder.
    guarded([&] {
        // The connections above are made first, so the report of a preselected folder reaches
        // fT_SelectionChange, fills the holder and enables Select.
        const std::string start = FolderChoice::Preselection(destinationText);
        if (!start.empty()) fT_->SelectFolder(QString::fromStdString(start));
    });
}

void fBrowse::fT_SelectionChange(const QString& path) {
    guarded([&] {
        choice_.SelectionChanged(path.toStdString());
        fileName_->setText(QString::fromStdString(choice_.PathHolder()));
        cmdOK_->setEnabled(choice_.SelectEnabled());
    });
}

void fBrowse::fT_DblClick() {
    guarded([&] {
        // Before any folder has been reported, a double click does nothing, because DoubleClick
        // checks that Select is enabled.
        if (choice_.DoubleClick(message_)) accept();
    });
}

void fBrowse::cmdOK_Click() {
    guarded([&] {
        if (choice_.Select(message_)) accept();
    });
}

void fBrowse::reject() {
    guarded([&] { choice_.Cancel(); });
    // The choice is cleared before the base class closes the window, so BrowsedFolder is empty
    // after Cancel, Escape or a close.
    QDialog::reject();
}

std::string ShowFolderChooser(QWidget* owner, const std::string& destinationText,
                              MessageSink message, const RunModal& run) {
    fBrowse chooser(destinationText, std::move(message), owner);
    chooser.setWindowModality(Qt::ApplicationModal);
    if (run)
        run(chooser);
    else
        chooser.exec();
    // The result is read from the shared BrowsedFolder rather than from the window, which is
    // destroyed as this function returns.
    return BrowsedFolder;
}

std::string BrowseFolderChooser::BrowseFolder(const std::string& current) {
    // The chooser's messages go to this object's message-box service; while runModal is empty,
    // ShowFolderChooser falls back to exec().
    return ShowFolderChooser(
        dialogParent(), current, [this](const UserMessage& m) { ShowUserMessage(messages_, m); },
        runModal);
}

} // namespace tl
