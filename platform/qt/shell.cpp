/*
 * Hands a local path, turned into a file URL, or a strictly parsed address to QDesktopServices,
 * and returns whether it accepted the request.
 */
#include "platform/qt/shell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace tl {

bool QtShellService::OpenPath(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool QtShellService::OpenAddress(const std::string& address) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
}

} // namespace tl
