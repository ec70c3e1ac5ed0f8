#include "platform/qt/file_dialog.h"

#include <QFileDialog>
#include <QStringList>

namespace tl {

QString qtNameFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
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
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}
} // namespace

std::optional<std::string> QtFileDialogService::ShowOpen(const FileDialogRequest& request) {
    return chosen(
        QFileDialog::getOpenFileName(owner_, {}, startPath(request), qtNameFilter(request.filter)));
}

std::optional<std::string> QtFileDialogService::ShowSave(const FileDialogRequest& request) {
    return chosen(QFileDialog::getSaveFileName(owner_, {}, startPath(request),
                                               qtNameFilter(request.filter), nullptr,
                                               QFileDialog::DontConfirmOverwrite));
}

std::optional<std::string> CommonDialog::ShowOpen(const QString& filter) {
    auto path = service_.ShowOpen({filter, InitDir, FileName});
    if (path) FileName = *path;
    return path;
}

std::optional<std::string> CommonDialog::ShowSave(const QString& filter) {
    auto path = service_.ShowSave({filter, InitDir, FileName});
    if (path) FileName = *path;
    return path;
}

} // namespace tl
