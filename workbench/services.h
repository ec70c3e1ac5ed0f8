#pragma once
// The platform services the workbench receives, in one bundle: production passes Qt's forms,
// tests pass recording fakes, so no test runs a modal loop or reaches outside the program.
#include <string>

namespace tl {

class MessageBoxService;
class FileDialogService;
class ShellService;
class SingleCopyLock;
class PendingEvents;
class FolderChooser;
class ColourPickerService;

struct Services {
    MessageBoxService& messages;
    FileDialogService& fileDialogs;
    ShellService& shell;
    SingleCopyLock& singleCopy;
    PendingEvents& pendingEvents;
    FolderChooser& folderChooser;
    ColourPickerService& colourPicker;
    std::string programFolder; // the folder of the program file
};

} // namespace tl
