#pragma once
// The settings file "tlStart.up": read once at start-up, written once when the main window
// closes. It sits in the program's folder; where that folder cannot be written (an installed
// program) it sits in the user's configuration folder, and is read from the same place it is
// written to.
//
// Reading: the record is the file's first bytes, whatever the file's length, and the tail of
// settings follows it where the file holds one. No file, or an empty one (a first start, or a
// crash before the first close), gives the defaults and leaves an empty file; a file shorter
// than the record is damaged: the user is told, the file is removed and the defaults apply.
// Writing stages the record and the tail beside the file, followed by any bytes the old file
// holds past them (copied, never read whole), and renames it into place, so a crash never
// leaves a cut file. Where the record is followed by bytes that are not a tail of ours, they are
// kept as they are and only the record is written: the tail's settings then last until the
// program closes.
#include "workbench/state/startup_config.h"

#include <optional>
#include <string>

namespace tl {

class MessageBoxService;

// What the start-up routine and the main window need of the settings file.
class StartupConfigStore {
public:
    virtual ~StartupConfigStore() = default;
    virtual void LoadStartupConfig(StartupConfig& config) = 0;
    virtual void SaveStartupConfig(const StartupConfig& config) = 0;
};

inline constexpr const char* kStartupConfigName = "tlStart.up";

// $XDG_CONFIG_HOME/tessaloom, or ~/.config/tessaloom.
std::string userConfigFolder();

class StartupConfigFile : public StartupConfigStore {
public:
    StartupConfigFile(std::string programFolder, std::string userFolder,
                      MessageBoxService& messages);

    void LoadStartupConfig(StartupConfig& config) override;
    void SaveStartupConfig(const StartupConfig& config) override;

    // The file's path: in the program's folder when it can be written, else in the user's.
    const std::string& path() const { return path_; }

private:
    std::string programFolder_;
    std::string path_;
    MessageBoxService& messages_;
    // The tail as read, or a fresh one; none where the record is followed by something else.
    std::optional<StartupTailBytes> tail_ = freshStartupTail();
};

} // namespace tl
