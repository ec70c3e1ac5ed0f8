/*
 * Reads and writes the settings file at a path fixed when the object is built. LoadStartupConfig
 * fills the config from the file or from the defaults, and records in tail_ which tail a save may
 * write: the block as read, a fresh one, or none. SaveStartupConfig writes the record, followed by
 * that tail when there is one, over the start of the file. A save before any load writes the fresh
 * tail from tail_'s initializer.
 */
#include "workbench/state/startup_config_file.h"

#include "platform/core/file_io.h"
#include "platform/qt/message_box.h"

#include <QStandardPaths>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace tl {

namespace {

bool canWriteFolder(const std::string& folder) {
    // Creating a file in a folder needs both write and search permission on it; an empty folder
    // name counts as not writable.
    return !folder.empty() && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

void warn(const std::string& path, const std::string& what) {
    qWarning("%s: %s", path.c_str(), what.c_str());
}

// The empty file a first start leaves; an existing entry is never touched.
void createEmpty(const std::string& path) {
    const WriteResult r = replaceFile(path, nullptr, 0, /*overwrite=*/false);
    // Only a Failed status is reported, and then only as a log warning.
    if (r.status == WriteStatus::Failed) warn(path, "cannot be created: " + r.reason);
}

} // namespace

std::string userConfigFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() +
           "/tessaloom";
}

StartupConfigFile::StartupConfigFile(std::string programFolder, std::string userFolder,
                                     MessageBoxService& messages)
    : programFolder_(std::move(programFolder)), messages_(messages) {
    // The path is chosen once, so loading and saving use the same file.
    const std::string& folder = canWriteFolder(programFolder_) ? programFolder_ : userFolder;
    path_ = folder + "/" + kStartupConfigName;
}

void StartupConfigFile::LoadStartupConfig(StartupConfig& config) {
    std::error_code ec;
    // Creates the user folder on first use; any error is left for the read and write below to run
    // into.
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);

    // The record is the file's first bytes, whatever its length; the tail follows.
    const ReadResult r = readRegularFileStart(path_, kStartupConfigSize + kStartupTailSize);
    // Reset on every load, so a file that has only the record gets a fresh tail appended at the
    // next save.
    tail_ = freshStartupTail();
    // A file of exactly 1,058 bytes leaves `after` empty: tail_ stays fresh and BatchWorkers keeps
    // the default 0 of the decoded config.
    if (r.ok && r.bytes.size() >= kStartupConfigSize) {
        config = decodeStartupConfig(
            std::span<const uint8_t, kStartupConfigSize>(r.bytes.data(), kStartupConfigSize));
        const std::span<const uint8_t> after(r.bytes.data() + kStartupConfigSize,
                                             r.bytes.size() - kStartupConfigSize);
        if (isStartupTail(after)) {
            // The read is capped at the record plus the tail, so a tail found here is exactly 32
            // bytes and fills tail_.
            std::copy(after.begin(), after.end(), tail_->begin());
            decodeStartupTail(*tail_, config);
        } else if (!after.empty()) {
            // With no tail_, a save writes only the record, and the foreign bytes stay as they
            // are.
            tail_.reset();
            warn(path_, "holds something else past its record: kept, and the settings there "
                        "are not written");
        }
        return;
    }
    // 1 to 1,057 bytes: too short for a record, so the file counts as damaged.
    if (r.ok && !r.bytes.empty()) {
        messages_.MsgBox(QStringLiteral("Configuration data file is corrupted\nValues will be "
                                        "initilized"),
                         MessageIcon::Exclamation, QStringLiteral("Dravik Tessaloom"));
        if (::unlink(path_.c_str()) != 0) warn(path_, "cannot be removed");
    } else if (!r.ok && !r.missing) {
        // Not a file we can read (a folder, a device): left alone.
        warn(path_, "cannot be read (" + r.reason + "); the defaults apply");
    }
    // A missing, empty or just-removed file is left empty; an unreadable entry is not touched.
    if (r.missing || r.ok) createEmpty(path_);
    config = defaultStartupConfig(programFolder_);
}

void StartupConfigFile::SaveStartupConfig(const StartupConfig& config) {
    // Bytes past the record and the tail stay as they are.
    const StartupConfigBytes record = encodeStartupConfig(config);
    std::vector<uint8_t> bytes(record.begin(), record.end());
    if (tail_) {
        // The tail's fields are written over the block as read, so its other bytes are kept.
        const StartupTailBytes tail = encodeStartupTail(config, *tail_);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
    }
    const WriteResult w = replaceFileStart(path_, bytes.data(), bytes.size());
    if (!w.written()) warn(path_, "not written: " + w.reason);
}

} // namespace tl
