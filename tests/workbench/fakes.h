#pragma once
// Recording fakes of the platform services. Each call is written to a shared log (so a test can
// check the order across services) and answered from a script of expected calls; a call that
// was not expected, or an expected call that never came, fails the test.
#include "platform/qt/file_dialog.h"
#include "platform/qt/folder_chooser.h"
#include "platform/qt/message_box.h"
#include "platform/qt/pending_events.h"
#include "platform/qt/shell.h"
#include "platform/qt/single_copy_lock.h"
#include "ui/colour_picker.h"
#include "workbench/services.h"
#include "workbench/state/startup_config.h"
#include "workbench/state/startup_config_file.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tl::test {

using CallLog = std::vector<std::string>;

// Expected calls, each described as text, with the answer to give.
template <class Answer> class Script {
public:
    explicit Script(CallLog& log) : log_(log) {}
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    void expect(std::string call, Answer answer = Answer{}) {
        expected_.emplace_back(std::move(call), std::move(answer));
    }
    Answer take(const std::string& call);
    size_t pending() const { return expected_.size(); }

private:
    CallLog& log_;
    std::deque<std::pair<std::string, Answer>> expected_;
};

struct NoAnswer {};

class FakeMessages : public MessageBoxService {
public:
    explicit FakeMessages(CallLog& log) : script(log) {}
    // "MsgBox(text|icon|title)", icon as "information", "exclamation" or "critical".
    static std::string call(const QString& text, MessageIcon icon, const QString& title = {});
    void expect(const QString& text, MessageIcon icon, const QString& title = {}) {
        script.expect(call(text, icon, title));
    }
    void MsgBox(const QString& text, MessageIcon icon, const QString& title) override {
        script.take(call(text, icon, title));
        if (whileShown) whileShown();
    }
    Script<NoAnswer> script;
    // Runs while a box is up, before it is answered: what the window system does meanwhile.
    std::function<void()> whileShown;
};

class FakeFileDialogs : public FileDialogService {
public:
    explicit FakeFileDialogs(CallLog& log) : script(log) {}
    std::optional<std::string> ShowOpen(const FileDialogRequest& r) override;
    std::optional<std::string> ShowSave(const FileDialogRequest& r) override;
    // "ShowOpen(filter|initialFolder|fileName)" and
    // "ShowSave(filter|initialFolder|fileName|extension|ask)", "ask" where the dialog asks
    // before an existing file is replaced ("no question" where not).
    Script<std::optional<std::string>> script;
};

class FakeShell : public ShellService {
public:
    explicit FakeShell(CallLog& log) : script(log) {}
    bool OpenPath(const std::string& path) override {
        return script.take("OpenPath(" + path + ")");
    }
    bool OpenAddress(const std::string& address) override {
        return script.take("OpenAddress(" + address + ")");
    }
    Script<bool> script;
};

class FakeSingleCopy : public SingleCopyLock {
public:
    explicit FakeSingleCopy(CallLog& log) : script(log) {}
    bool Acquire() override { return script.take("Acquire()"); }
    Script<bool> script;
};

class FakePendingEvents : public PendingEvents {
public:
    explicit FakePendingEvents(CallLog& log) : script(log) {}
    void DoEvents() override {
        if (unscripted) return unscripted();
        script.take("DoEvents()");
        if (auto handler = std::exchange(runInNext, nullptr)) handler();
    }
    Script<NoAnswer> script;
    // Runs inside the next DoEvents, once: a handler the user set off meanwhile.
    std::function<void()> runInNext;
    // While set, every DoEvents runs it and takes no scripted call: the events of a batch run,
    // which come as often as the clock says.
    std::function<void()> unscripted;
};

class FakeFolderChooser : public FolderChooser {
public:
    explicit FakeFolderChooser(CallLog& log) : script(log) {}
    // "BrowseFolder(current)", answered with the chosen folder or "".
    std::string BrowseFolder(const std::string& current) override {
        return script.take("BrowseFolder(" + current + ")");
    }
    Script<std::string> script;
};

class FakeColourPicker : public ColourPickerService {
public:
    explicit FakeColourPicker(CallLog& log) : script(log) {}
    bool Init(uint32_t clrColor, uint32_t& clrNew) override;
    // "Init(old)", answered with the new colour or nothing for Cancel.
    Script<std::optional<uint32_t>> script;
};

// A settings store in memory: Load gives `stored`, Save keeps what it is given.
class FakeStore : public StartupConfigStore {
public:
    explicit FakeStore(CallLog& log) : script(log) {}
    void LoadStartupConfig(StartupConfig& config) override {
        script.take("LoadStartupConfig()");
        config = stored;
    }
    void SaveStartupConfig(const StartupConfig& config) override {
        script.take("SaveStartupConfig()");
        saved = config;
    }
    Script<NoAnswer> script;
    StartupConfig stored;
    std::optional<StartupConfig> saved;
};

// Every fake, and the services bundle made of them.
struct Fakes {
    explicit Fakes(std::string programFolder = "/nonexistent/tessaloom")
        : messages(log), fileDialogs(log), shell(log), singleCopy(log), pendingEvents(log),
          folderChooser(log), colourPicker(log), services{messages,      fileDialogs,
                                                          shell,         singleCopy,
                                                          pendingEvents, folderChooser,
                                                          colourPicker,  std::move(programFolder)} {
    }

    CallLog log;
    FakeMessages messages;
    FakeFileDialogs fileDialogs;
    FakeShell shell;
    FakeSingleCopy singleCopy;
    FakePendingEvents pendingEvents;
    FakeFolderChooser folderChooser;
    FakeColourPicker colourPicker;
    Services services;
};

} // namespace tl::test
