#include "engine/image_io/decoder/error_relay.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace tl {

namespace {

// One pass reads a bounded amount, so a process that never stops writing cannot hold us.
constexpr size_t kMaxReadAtOnce = 256 * 1024;
constexpr const char kDropped[] = "tessaloom_decoder: further messages dropped\n";

// Our error stream's own trouble is not the load's: what cannot be written is lost.
void toOurErrors(const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += size_t(n);
    }
}

} // namespace

void ErrorRelay::attach(int readEnd) {
    finish();
    fd_ = readEnd;
    renew();
}

void ErrorRelay::renew() {
    passed_ = 0;
    cut_ = false;
}

void ErrorRelay::passOn() {
    char chunk[4096];
    std::string text;
    for (size_t taken = 0; fd_ >= 0 && taken < kMaxReadAtOnce;) {
        const ssize_t n = read(fd_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // nothing more now (EAGAIN), or every writer has gone
        taken += size_t(n);
        const size_t kept = std::min(size_t(n), kMaxBytes - passed_);
        for (size_t i = 0; i < kept; ++i) {
            const auto c = static_cast<unsigned char>(chunk[i]);
            text += c == '\n' || (c >= 0x20 && c < 0x7F) ? char(c) : '?';
        }
        passed_ += kept;
        if (kept < size_t(n) && !cut_) {
            if (!text.empty() ? text.back() != '\n' : lineOpen_) text += '\n';
            text += kDropped;
            cut_ = true;
        }
    }
    if (text.empty()) return;
    lineOpen_ = text.back() != '\n';
    toOurErrors(text);
}

void ErrorRelay::finish() {
    if (fd_ < 0) return;
    passOn();
    if (lineOpen_) toOurErrors("\n");
    lineOpen_ = false;
    close(fd_);
    fd_ = -1;
}

} // namespace tl
