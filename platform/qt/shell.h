#pragma once
// The shell: opens a file or a folder with its default application, or a web address in the
// user's browser. Nothing is waited for; the result is only whether the request was handed on.
#include <string>

namespace tl {

class ShellService {
public:
    virtual ~ShellService() = default;
    virtual bool OpenPath(const std::string& path) = 0;
    virtual bool OpenAddress(const std::string& address) = 0;
};

// QDesktopServices: the desktop's own choice of application.
class QtShellService : public ShellService {
public:
    bool OpenPath(const std::string& path) override;
    bool OpenAddress(const std::string& address) override;
};

} // namespace tl
