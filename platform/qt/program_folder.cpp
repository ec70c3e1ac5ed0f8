/*
 * Returns QCoreApplication's application folder path as a std::string.
 */
#include "platform/qt/program_folder.h"

#include <QCoreApplication>

namespace tl {

std::string programFolder() {
    return QCoreApplication::applicationDirPath().toStdString();
}

} // namespace tl
