#pragma once
// Open and save dialogs for the list files, and the common dialog `CD` that asks them: it keeps
// an initial folder and, for each kind of list, its last file between uses. A filter is written
// as "Description|pattern" pairs ("Function List(*.kfl)|*.kfl"). Cancel is no result. The
// dialogs belong to the service's owner window (the main window), so they open over it.
#include "platform/qt/dialog_owner.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QFileDialog;
class QWidget;

namespace tl {

struct FileDialogRequest {
    QString filter;            // "Description|pattern" pairs
    std::string initialFolder; // where the dialog starts when it has no file name yet
    std::string fileName;      // the file proposed: the last one of this kind
    // Save: the extension of the kind ("kfl"); a name chosen without it gets it.
    std::string extension;
    // Save: a chosen file that exists (with the extension it got) is asked about before the
    // dialog takes it; "No" there keeps the dialog open.
    bool confirmOverwrite = false;
};

class FileDialogService : public DialogOwner {
public:
    virtual ~FileDialogService() = default;
    // The chosen path, or nothing after Cancel.
    virtual std::optional<std::string> ShowOpen(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> ShowSave(const FileDialogRequest& request) = 0;
};

// The filter in Qt's form: pairs joined by ";;", each "Description (pattern)" unless the
// description already ends in "(pattern)".
QString qtNameFilter(const QString& filter);

// The dialogs of QtFileDialogService, not yet shown. Opening takes an existing file. Saving uses
// Qt's own dialog, since it completes a name with the extension before it asks about an
// existing file (a desktop dialog asks about the name as typed, and the extension comes only
// after it has closed).
std::unique_ptr<QFileDialog> newOpenDialog(QWidget* owner, const FileDialogRequest& request);
std::unique_ptr<QFileDialog> newSaveDialog(QWidget* owner, const FileDialogRequest& request);

// Qt's file dialogs, over their owner.
class QtFileDialogService : public FileDialogService {
public:
    std::optional<std::string> ShowOpen(const FileDialogRequest& request) override;
    std::optional<std::string> ShowSave(const FileDialogRequest& request) override;
    // The modal loop of a dialog; exec() unless replaced, so tests look at the dialog without
    // one. The dialog's result says whether a file was taken.
    std::function<void(QFileDialog&)> runModal;

private:
    std::optional<std::string> run(QFileDialog& dialog) const;
};

// The common dialog control. Each kind of list (by its extension, "kfl" or "kipl") has its own
// last file, which its dialogs propose; a kind not chosen yet starts in the folder of the last
// file chosen, or in InitDir before any. Saving asks before an existing file is replaced and
// gives a name the kind's extension.
class CommonDialog {
public:
    explicit CommonDialog(FileDialogService& service) : service_(service) {}

    std::string InitDir;

    std::optional<std::string> ShowOpen(const QString& filter, const std::string& extension);
    std::optional<std::string> ShowSave(const QString& filter, const std::string& extension);

    // The last file chosen of a kind; empty before one.
    std::string LastFile(const std::string& extension) const;

private:
    FileDialogRequest request(const QString& filter, const std::string& extension) const;
    void chosen(const std::optional<std::string>& path, const std::string& extension);

    FileDialogService& service_;
    std::map<std::string, std::string> lastFiles_; // by extension
    std::string lastFolder_;
};

} // namespace tl
