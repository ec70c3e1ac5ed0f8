#include "engine/image_io/decoder/decoder_protocol.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace tl {

namespace {

struct RequestHeader {
    uint32_t magic;
    uint32_t id;
    uint32_t extensionBytes;
    uint32_t pathBytes;
};

struct AnswerHeader {
    uint32_t magic;
    uint32_t id;
    int32_t ok;
    int32_t width;
    int32_t height;
    int32_t bpp;
    uint32_t reasonBytes;
    uint32_t libraryFailed;
    uint32_t damageBytes; // after the reason
};

template <class T> void append(std::vector<uint8_t>& out, const T& value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

template <class T> bool take(const std::vector<uint8_t>& in, T& value) {
    if (in.size() < sizeof value) return false;
    std::memcpy(&value, in.data(), sizeof value);
    return true;
}

} // namespace

int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::vector<uint8_t> EncodeRequest(const DecodeRequest& r) {
    std::vector<uint8_t> out;
    append(out, RequestHeader{kDecoderMagic, r.id, uint32_t(r.extension.size()),
                              uint32_t(r.path.size())});
    out.insert(out.end(), r.extension.begin(), r.extension.end());
    out.insert(out.end(), r.path.begin(), r.path.end());
    return out;
}

bool ParseRequest(const std::vector<uint8_t>& packet, DecodeRequest& r) {
    RequestHeader h{};
    if (!take(packet, h) || h.magic != kDecoderMagic) return false;
    if (size_t(h.extensionBytes) + h.pathBytes > kMaxRequestText ||
        packet.size() != sizeof h + h.extensionBytes + h.pathBytes)
        return false;
    const char* text = reinterpret_cast<const char*>(packet.data()) + sizeof h;
    r.id = h.id;
    r.extension.assign(text, h.extensionBytes);
    r.path.assign(text + h.extensionBytes, h.pathBytes);
    // A path with a zero byte would name another file than the one asked for.
    return r.path.find('\0') == std::string::npos && r.extension.find('\0') == std::string::npos;
}

std::vector<uint8_t> EncodeAnswer(uint32_t id, const DecodeResult& result) {
    const std::string reason = result.reason.substr(0, kMaxReasonBytes);
    const std::string damage = result.damage.substr(0, kMaxReasonBytes);
    std::vector<uint8_t> out;
    append(out, AnswerHeader{kDecoderMagic, id, result.ok ? 1 : 0, result.width, result.height,
                             result.bpp, uint32_t(reason.size()), result.libraryFailed ? 1u : 0u,
                             uint32_t(damage.size())});
    out.insert(out.end(), reason.begin(), reason.end());
    out.insert(out.end(), damage.begin(), damage.end());
    return out;
}

bool ParseAnswer(const std::vector<uint8_t>& packet, uint32_t id, DecodeResult& result) {
    AnswerHeader h{};
    if (!take(packet, h) || h.magic != kDecoderMagic || h.id != id) return false;
    if (h.reasonBytes > kMaxReasonBytes || h.damageBytes > kMaxReasonBytes ||
        packet.size() != sizeof h + h.reasonBytes + h.damageBytes)
        return false;
    if ((h.ok != 0 && h.ok != 1) || h.libraryFailed > 1) return false;
    result = DecodeResult();
    result.ok = h.ok == 1;
    result.width = h.width;
    result.height = h.height;
    result.bpp = h.bpp;
    result.libraryFailed = h.libraryFailed == 1;
    const char* text = reinterpret_cast<const char*>(packet.data()) + sizeof h;
    result.reason.assign(text, h.reasonBytes);
    result.damage.assign(text + h.reasonBytes, h.damageBytes);
    return true;
}

bool SendPacket(int fd, const std::vector<uint8_t>& packet) {
    for (;;) {
        const ssize_t n = send(fd, packet.data(), packet.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        return n == ssize_t(packet.size());
    }
}

Received ReceivePacket(int fd, std::vector<uint8_t>& packet, int64_t deadlineMs) {
    for (;;) {
        int wait = -1;
        if (deadlineMs >= 0) {
            const int64_t left = deadlineMs - SteadyMs();
            wait = left <= 0 ? 0 : int(left > 1000000 ? 1000000 : left);
        }
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, wait);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Received::Malformed;
        if (r == 0) {
            if (deadlineMs >= 0 && SteadyMs() >= deadlineMs) return Received::TimedOut;
            continue;
        }
        packet.resize(kMaxPacketBytes + 1);
        iovec io{packet.data(), packet.size()};
        msghdr m{};
        m.msg_iov = &io;
        m.msg_iovlen = 1;
        const ssize_t n = recvmsg(fd, &m, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return errno == ECONNRESET ? Received::Closed : Received::Malformed;
        if (n == 0) return Received::Closed; // we never send empty packets
        if ((m.msg_flags & MSG_TRUNC) || size_t(n) > kMaxPacketBytes) return Received::Malformed;
        packet.resize(size_t(n));
        return Received::Packet;
    }
}

} // namespace tl
