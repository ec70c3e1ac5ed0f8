/*
 * Shows Qt's folder dialog over the owner, starting in the given folder only when it exists;
 * Cancel gives an empty string.
 */
#include "platform/qt/folder_chooser.h"

#include "platform/core/blanks.h"
#include "platform/qt/fso.h"

#include <QFileDialog>

namespace tl {

std::string QtFolderChooser::BrowseFolder(const std::string& current) {
    const std::string start = trimBlanks(current);
    const QString dir = FSO().FolderExists(start) ? QString::fromStdString(start) : QString();
    return QFileDialog::getExistingDirectory(owner_, QStringLiteral("Select Folder"), dir)
        .toStdString();
}

} // namespace tl
