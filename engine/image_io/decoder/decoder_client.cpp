#include "engine/image_io/decoder/decoder_client.h"

#include "engine/image_io/decoder/decoder_protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tl {

namespace {

// How long a program that closed its socket may take to end before it is killed.
constexpr int kEndingGraceMs = 1000;

// One pass over the program's error stream reads a bounded amount, so a program that never
// stops writing cannot hold us.
constexpr size_t kMaxErrorReadAtOnce = 256 * 1024;
constexpr const char kErrorsDropped[] = "tessaloom_decoder: further messages dropped\n";

// Our error stream's own trouble is not the load's: what cannot be written is lost.
void toOurErrors(const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += size_t(n);
    }
}

// True while the peer of the socket is still there and has sent nothing unasked.
bool quiet(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 0;
}

constexpr const char* kGarbled = "The decoder's answer did not add up";

std::string crashed(const std::string& how) {
    return "The decoder crashed (" + how + ")";
}

DecodeResult failure(const std::string& what) {
    DecodeResult r;
    r.reason = LoadReason(what);
    return r;
}

// Depths a FreeImage bitmap can have.
bool plausibleDepth(int32_t bpp) {
    for (int32_t d : {1, 4, 8, 16, 24, 32, 48, 64, 96, 128})
        if (bpp == d) return true;
    return false;
}

} // namespace

DecoderClient::DecoderClient(std::string program) : program_(std::move(program)) {}

DecoderClient::~DecoderClient() {
    stop();
}

std::string DecoderClient::stop(int graceMs) {
    waitingId_ = 0;
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
    const std::string how = process_.stop(graceMs);
    if (errors_ >= 0) {
        passOnErrors(); // it has ended: all it wrote is in the pipe
        if (errorLineOpen_) toOurErrors("\n");
        close(errors_);
        errors_ = -1;
    }
    return how;
}

void DecoderClient::passOnErrors() {
    char chunk[4096];
    std::string text;
    for (size_t taken = 0; errors_ >= 0 && taken < kMaxErrorReadAtOnce;) {
        const ssize_t n = read(errors_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // nothing more now (EAGAIN), or it has ended
        taken += size_t(n);
        const size_t kept = std::min(size_t(n), kMaxErrorBytes - errorBytes_);
        // Only printable text: the program's bytes never reach a terminal as its controls.
        for (size_t i = 0; i < kept; ++i) {
            const auto c = static_cast<unsigned char>(chunk[i]);
            text += c == '\n' || (c >= 0x20 && c < 0x7F) ? char(c) : '?';
        }
        errorBytes_ += kept;
        if (kept < size_t(n) && !errorsCut_) {
            if (!text.empty() ? text.back() != '\n' : errorLineOpen_) text += '\n';
            text += kErrorsDropped;
            errorsCut_ = true;
        }
    }
    if (text.empty()) return;
    errorLineOpen_ = text.back() != '\n';
    toOurErrors(text);
}

bool DecoderClient::ensureRunning(std::string& reason) {
    // A program that died since the last answer (killed from outside, say), or that sent
    // something nobody asked for, is replaced now, before it could cost a request.
    if (process_.running() && socket_ >= 0 && quiet(socket_)) return true;
    stop();
    if (program_.empty()) {
        reason = LoadReason("The decoder program was not found");
        return false;
    }
    std::string why;
    // A block grown past what the largest picture needs (by a program without the sandbox's
    // filter, say) would be handed to every later program: a new one replaces it.
    if (block_.fd() >= 0 && block_.size() > kMaxDecoderBlockBytes) block_ = SharedBlock();
    if (block_.fd() < 0 && !block_.create(why)) {
        reason = LoadReason("The decoder could not be started: " + why);
        return false;
    }
    // Its error stream never waits on either side: a full pipe drops what the program writes.
    int fds[2], errors[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
        reason =
            LoadReason(std::string("The decoder could not be started: ") + std::strerror(errno));
        return false;
    }
    if (pipe2(errors, O_CLOEXEC | O_NONBLOCK) != 0) {
        reason =
            LoadReason(std::string("The decoder could not be started: ") + std::strerror(errno));
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    std::vector<std::string> args{program_, "--serve"};
    if (startedBefore_) args.push_back(kDecoderQuietFlag);
    ChildSetup setup;
    setup.quietOutput = true;
    setup.errors = errors[1];
    setup.ownSession = true;
    const bool started = process_.start(program_, args, {fds[1], block_.fd()}, why, setup);
    startedBefore_ = startedBefore_ || started;
    close(fds[1]);
    close(errors[1]);
    if (!started) {
        close(fds[0]);
        close(errors[0]);
        reason = LoadReason("The decoder could not be started: " + why);
        return false;
    }
    socket_ = fds[0];
    errors_ = errors[0];
    errorBytes_ = 0;
    errorsCut_ = false;
    errorLineOpen_ = false;
    return true;
}

bool DecoderClient::send(const std::string& extension, const std::string& path,
                         std::string& reason) {
    abandon();
    if (extension.size() + path.size() > kMaxRequestText) {
        reason = LoadReason("The path is too long");
        return false;
    }
    if (!ensureRunning(reason)) return false;
    DecodeRequest request{nextId_++, extension, path};
    if (nextId_ == 0) nextId_ = 1; // 0 means no request
    if (!SendPacket(socket_, EncodeRequest(request))) {
        reason = LoadReason(crashed(stop(kEndingGraceMs)));
        return false;
    }
    waitingId_ = request.id;
    return true;
}

DecodeResult DecoderClient::receive(int64_t deadlineMs, const uint8_t*& pixels) {
    pixels = nullptr;
    if (!waitingId_) return failure("No load was started");
    const uint32_t id = waitingId_;
    std::vector<uint8_t> packet;
    const Received got = ReceivePacket(socket_, packet, deadlineMs);
    passOnErrors();
    switch (got) {
    case Received::TimedOut:
        stop();
        return failure("The decoder timed out and was stopped");
    case Received::Closed: // it is ending: its own way of ending is the reason
        return failure(crashed(stop(kEndingGraceMs)));
    case Received::Malformed:
        stop();
        return failure(kGarbled);
    case Received::Packet:
        break;
    }
    waitingId_ = 0;
    DecodeResult r;
    if (!ParseAnswer(packet, id, r)) {
        stop();
        return failure(kGarbled);
    }
    // Only printable text is shown as a reason or a damage notice.
    for (std::string* text : {&r.reason, &r.damage})
        for (char& c : *text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    // The program ends after a library failed on a file, even when a second reader then read it;
    // it is replaced by the next send. The pixels stay in our mapping of the block.
    if (r.libraryFailed) stop(kEndingGraceMs);
    if (!r.ok) {
        if (r.reason.empty()) r.reason = LoadReason("The file could not be read");
        r.damage.clear();
        r.width = r.height = r.bpp = 0;
        return r;
    }
    const bool sized = r.width > 0 && r.height > 0 &&
                       int64_t(r.width) * r.height <= kMaxLoadPixels && plausibleDepth(r.bpp);
    pixels = sized ? block_.readable(size_t(r.width) * size_t(r.height) * 4) : nullptr;
    if (!pixels) {
        stop();
        return failure(kGarbled);
    }
    r.reason.clear();
    return r;
}

void DecoderClient::abandon() {
    if (!waitingId_) return;
    // An answer already there is read and dropped; otherwise the decode is cut short.
    pollfd p{socket_, POLLIN, 0};
    if (poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
        const uint8_t* ignored = nullptr;
        receive(SteadyMs(), ignored);
        return;
    }
    stop();
}

} // namespace tl
