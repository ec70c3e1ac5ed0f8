#pragma once
// Open and save dialogs for the list files, and the common dialog `CD` that asks them: it keeps
// an initial folder and its last file name between uses. A filter is written as
// "Description|pattern" pairs ("Function List(*.kfl)|*.kfl"). Cancel is no result. No default
// extension is added and no overwrite question is asked.
#include <QString>
#include <optional>
#include <string>

class QWidget;

namespace tl {

struct FileDialogRequest {
    QString filter;            // "Description|pattern" pairs
    std::string initialFolder; // where the dialog starts when it has no file name yet
    std::string fileName;      // the last file name, shown again
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // The chosen path, or nothing after Cancel.
    virtual std::optional<std::string> ShowOpen(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> ShowSave(const FileDialogRequest& request) = 0;
};

// The filter in Qt's form: pairs joined by ";;", each "Description (pattern)" unless the
// description already ends in "(pattern)".
QString qtNameFilter(const QString& filter);

// Qt's own file dialogs.
class QtFileDialogService : public FileDialogService {
public:
    explicit QtFileDialogService(QWidget* owner = nullptr) : owner_(owner) {}
    std::optional<std::string> ShowOpen(const FileDialogRequest& request) override;
    std::optional<std::string> ShowSave(const FileDialogRequest& request) override;

private:
    QWidget* owner_;
};

// The common dialog control: InitDir and FileName stay between uses; a chosen file becomes the
// next FileName.
class CommonDialog {
public:
    explicit CommonDialog(FileDialogService& service) : service_(service) {}

    std::string InitDir;
    std::string FileName;

    std::optional<std::string> ShowOpen(const QString& filter);
    std::optional<std::string> ShowSave(const QString& filter);

private:
    FileDialogService& service_;
};

} // namespace tl
