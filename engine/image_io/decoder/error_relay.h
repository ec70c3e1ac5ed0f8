#pragma once
// Passes on what a decoder process writes on its error stream (a pipe of ours that never blocks
// either side) to our own error stream: printable text only, so the process's bytes never reach
// a terminal as its controls, and a bounded amount for each allowance, so a process that never
// stops writing cannot flood it.
#include <cstddef>
#include <string>

namespace tl {

class ErrorRelay {
public:
    ErrorRelay() = default;
    ~ErrorRelay() { finish(); }
    ErrorRelay(const ErrorRelay&) = delete;
    ErrorRelay& operator=(const ErrorRelay&) = delete;

    // Takes the read end of the pipe (ours to close), with a fresh allowance.
    void attach(int readEnd);
    bool attached() const { return fd_ >= 0; }
    // A fresh allowance: what the next process may pass on.
    void renew();
    // Passes on what has been written so far, without waiting.
    void passOn();
    // Passes on the rest, ends an open line and closes the pipe.
    void finish();

    // What one allowance passes on; what comes beyond it is dropped, with a notice.
    static constexpr size_t kMaxBytes = 16 * 1024;

private:
    int fd_ = -1;
    size_t passed_ = 0;      // within this allowance
    bool cut_ = false;       // the notice of dropped text was given for this allowance
    bool lineOpen_ = false;  // what was passed on does not end a line
};

} // namespace tl
