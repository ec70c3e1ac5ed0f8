/*
 * Turns the common dialog's requests into Qt file dialogs, and their answers back into paths.
 * CommonDialog builds a request from its remembered folder and the last file for each extension,
 * hands it to the service, and records the path that comes back. The service parents the dialog on
 * the owner, runs it modally and reads the first selected file. Saving uses a QFileDialog subclass
 * that adds the extension to the typed name before Qt's own accept, and so before its overwrite
 * question.
 */
#include "platform/qt/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QStringList>

namespace tl {

QString qtNameFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Pairs are read two at a time, and a trailing description without a pattern is dropped.
    // Example: "Lists|*.kfl" gives "Lists (*.kfl)", while "Lists (*.kfl)|*.kfl" is kept as it is.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString pattern = parts[i + 1].trimmed();
        const QString suffix = QLatin1Char('(') + pattern + QLatin1Char(')');
        filters << (description.endsWith(suffix) ? description
                                                 : description + QLatin1Char(' ') + suffix);
    }
    return filters.join(QStringLiteral(";;"));
}

namespace {
// The dialog opens on the last file when there is one, else in the initial folder.
QString startPath(const FileDialogRequest& request) {
    return QString::fromStdString(request.fileName.empty() ? request.initialFolder
                                                           : request.fileName);
}

std::optional<std::string> chosen(const QString& path) {
    // An accepted dialog with no selected file gives no path, the same as Cancel.
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

bool hasExtension(const QString& path, const QString& extension) {
    return QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) == 0;
}

class SaveDialog : public QFileDialog {
public:
    SaveDialog(QWidget* owner, const FileDialogRequest& request)
        : QFileDialog(owner, {}, startPath(request), qtNameFilter(request.filter)) {
        setAcceptMode(AcceptSave);
        setFileMode(AnyFile);
        // Qt's own widget dialog is needed so that accept can find and edit the file-name line
        // edit.
        setOption(DontUseNativeDialog);
        setOption(DontConfirmOverwrite, !request.confirmOverwrite);
        // Qt's own completion covers a name without any dot.
        setDefaultSuffix(QString::fromStdString(request.extension));
    }

    void accept() override {
        completeName();
        // Asks, when the completed name exists, before it takes it.
        QFileDialog::accept();
    }

private:
    // A name with a dot but another extension ("trip.v2") gets the extension as well, so the
    // list can be opened again: the loader takes only names with its extension.
    void completeName() {
        const QString extension = defaultSuffix();
        // The name field is looked up by its object name; when it is not found, the name stays as
        // typed.
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (extension.isEmpty() || !edit) return;
        const QString typed = edit->text();
        const QStringList files = selectedFiles();
        // An empty field, quoted names, or a selection of anything but one file is left alone.
        if (typed.isEmpty() || typed.contains(QLatin1Char('"')) || files.size() != 1) return;
        if (QFileInfo(files.front()).isDir() || hasExtension(files.front(), extension)) return;
        // Example with extension "kfl": "trip.v2" becomes "trip.v2.kfl" and "trip." becomes
        // "trip.kfl".
        edit->setText(
            typed + (typed.endsWith(QLatin1Char('.')) ? extension : QLatin1Char('.') + extension));
    }
};
} // namespace

std::unique_ptr<QFileDialog> newOpenDialog(QWidget* owner, const FileDialogRequest& request) {
    auto dialog = std::make_unique<QFileDialog>(owner, QString(), startPath(request),
                                                qtNameFilter(request.filter));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setSupportedSchemes({QStringLiteral("file")}); // a desktop dialog offers local files
    return dialog;
}

std::unique_ptr<QFileDialog> newSaveDialog(QWidget* owner, const FileDialogRequest& request) {
    return std::make_unique<SaveDialog>(owner, request);
}

std::optional<std::string> QtFileDialogService::run(QFileDialog& dialog) const {
    if (runModal)
        runModal(dialog);
    else
        dialog.exec();
    // The result is read after the loop, so a replaced runModal can set it without running exec.
    if (dialog.result() != QDialog::Accepted) return std::nullopt;
    return chosen(dialog.selectedFiles().value(0));
}

std::optional<std::string> QtFileDialogService::ShowOpen(const FileDialogRequest& request) {
    return run(*newOpenDialog(dialogParent(), request));
}

std::optional<std::string> QtFileDialogService::ShowSave(const FileDialogRequest& request) {
    return run(*newSaveDialog(dialogParent(), request));
}

FileDialogRequest CommonDialog::request(const QString& filter, const std::string& extension) const {
    // The dialog starts in the last folder chosen for any kind, or in InitDir before the first
    // choice; overwrite confirmation is off here and only ShowSave turns it on.
    return {filter, lastFolder_.empty() ? InitDir : lastFolder_, LastFile(extension), extension,
            false};
}

void CommonDialog::chosen(const std::optional<std::string>& path, const std::string& extension) {
    if (!path) return;
    const size_t slash = path->rfind('/');
    // A file at the root keeps "/" as its folder rather than an empty string.
    if (slash != std::string::npos) lastFolder_ = slash == 0 ? "/" : path->substr(0, slash);
    // A name of another kind is no proposal for this one; its folder is.
    if (hasExtension(QString::fromStdString(*path), QString::fromStdString(extension)))
        lastFiles_[extension] = *path;
}

std::string CommonDialog::LastFile(const std::string& extension) const {
    const auto found = lastFiles_.find(extension);
    return found == lastFiles_.end() ? std::string() : found->second;
}

std::optional<std::string> CommonDialog::ShowOpen(const QString& filter,
                                                  const std::string& extension) {
    FileDialogRequest r = request(filter, extension);
    r.extension.clear(); // opening takes the name as it is
    auto path = service_.ShowOpen(r);
    chosen(path, extension);
    return path;
}

std::optional<std::string> CommonDialog::ShowSave(const QString& filter,
                                                  const std::string& extension) {
    FileDialogRequest r = request(filter, extension);
    r.confirmOverwrite = true;
    auto path = service_.ShowSave(r);
    chosen(path, extension);
    return path;
}

} // namespace tl
