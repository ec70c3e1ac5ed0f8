/*
 * Builds and checks the packets that pass between the program, the decoder parent and its
 * children, and moves them over a socket with descriptors beside them. Every packet begins with a
 * Head of magic, kind and id. Connect, Fork and Go carry only that, while Forked, Bound and Answer
 * add a fixed body struct and then text. Each encoder writes the structs' raw bytes in host
 * layout, so both sides must be built alike. Each parser checks the head through take or
 * PeekPacket, then sizes and value ranges, before copying anything out.
 */
#include "engine/image_io/decoder/decoder_protocol.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tl {

namespace {

// Twelve bytes of host-order words that start every packet; ShortNote repeats the same first three
// fields.
struct Head {
    uint32_t magic;
    uint32_t kind;
    uint32_t id;
};

// Exactly one of the two carries meaning: a child's pid, or the errno of a failed fork with pid 0.
struct ForkedBody {
    int32_t pid;
    int32_t error;
};

struct BoundBody {
    int64_t width;
    int64_t height;
    uint64_t fileSize;
    int32_t bitsPerPixel;
    uint32_t bounded;
    uint32_t formatBytes;
};

// The reason's bytes follow the body, then the damage's bytes, with lengths given here.
struct AnswerBody {
    int32_t ok;
    int32_t width;
    int32_t height;
    int32_t bpp;
    uint32_t reasonBytes;
    uint32_t damageBytes; // after the reason
};

// Copies the value's bytes as they lie in memory, so only plain structs of fixed layout go through
// it.
template <class T> void append(std::vector<uint8_t>& out, const T& value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

std::vector<uint8_t> headed(PacketKind kind, uint32_t id) {
    const Head h{kDecoderMagic, uint32_t(kind), id};
    std::vector<uint8_t> out(sizeof h);
    std::memcpy(out.data(), &h, sizeof h);
    return out;
}

// Reads a packet of ours: its head (of the kind and id wanted), then the body's fixed part, and
// leaves `text` at what follows it.
template <class Body>
bool take(const std::vector<uint8_t>& in, PacketKind kind, uint32_t id, Body& body,
          size_t& textBytes, const char*& text) {
    Head h{};
    // The size check comes before either copy, so both the head and the body lie inside the
    // packet; a Forked packet, for instance, must be at least 12 + 8 = 20 bytes.
    if (in.size() < sizeof h + sizeof body) return false;
    std::memcpy(&h, in.data(), sizeof h);
    if (h.magic != kDecoderMagic || h.kind != uint32_t(kind) || h.id != id) return false;
    std::memcpy(&body, in.data() + sizeof h, sizeof body);
    text = reinterpret_cast<const char*>(in.data()) + sizeof h + sizeof body;
    // Zero when nothing follows the body; text then points at the packet's end and must not be
    // read.
    textBytes = in.size() - sizeof h - sizeof body;
    return true;
}

void closeAll(const std::vector<int>& fds) {
    for (const int fd : fds) close(fd);
}

} // namespace

// A steady clock does not jump when the wall clock is set, so deadlines measured on it hold.
int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool PeekPacket(const std::vector<uint8_t>& packet, PacketKind& kind, uint32_t& id) {
    Head h{};
    if (packet.size() < sizeof h) return false;
    std::memcpy(&h, packet.data(), sizeof h);
    // Only the numbers 1 through 9 (Ready through Answer) are accepted, so the cast below never
    // yields a value outside the enum.
    if (h.magic != kDecoderMagic || h.kind < uint32_t(PacketKind::Ready) ||
        h.kind > uint32_t(PacketKind::Answer))
        return false;
    kind = PacketKind(h.kind);
    id = h.id;
    return true;
}

std::vector<uint8_t> EncodeWord(PacketKind kind, uint32_t id) {
    return headed(kind, id);
}

std::vector<uint8_t> EncodeReady(const std::string& notice) {
    std::vector<uint8_t> out = headed(PacketKind::Ready, 0);
    // Cut here so that ParseReady's limit of 12 + 1024 bytes holds for our own packets.
    const std::string text = notice.substr(0, kMaxReasonBytes);
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

bool ParseReady(const std::vector<uint8_t>& packet, std::string& notice) {
    PacketKind kind{};
    uint32_t id = 0;
    if (!PeekPacket(packet, kind, id) || kind != PacketKind::Ready || id != 0 ||
        packet.size() > sizeof(Head) + kMaxReasonBytes)
        return false;
    notice.assign(packet.begin() + sizeof(Head), packet.end());
    return true;
}

std::vector<uint8_t> EncodeConnect() {
    return headed(PacketKind::Connect, 0);
}

std::vector<uint8_t> EncodeFork(uint32_t id) {
    return headed(PacketKind::Fork, id);
}

std::vector<uint8_t> EncodeForked(uint32_t id, int32_t pid, int32_t error) {
    std::vector<uint8_t> out = headed(PacketKind::Forked, id);
    append(out, ForkedBody{pid, error});
    return out;
}

bool ParseForked(const std::vector<uint8_t>& packet, uint32_t id, int32_t& pid, int32_t& error) {
    ForkedBody b{};
    size_t rest = 0;
    const char* text = nullptr;
    if (!take(packet, PacketKind::Forked, id, b, rest, text) || rest != 0) return false;
    // pid 4321 with error 0 passes, and pid 0 with error 11 passes; pid 0 with error 0, both set,
    // or a negative pid all fail.
    if ((b.pid > 0) == (b.error != 0) || b.pid < 0) return false;
    pid = b.pid;
    error = b.error;
    return true;
}

std::vector<uint8_t> EncodeRequest(uint32_t id, const std::string& extension) {
    std::vector<uint8_t> out = headed(PacketKind::Request, id);
    out.insert(out.end(), extension.begin(), extension.end());
    return out;
}

bool ParseRequest(const std::vector<uint8_t>& packet, uint32_t& id, std::string& extension) {
    PacketKind kind{};
    // The extension has no length field: it is every byte after the head, at most 64, and a nul
    // inside it fails the parse.
    if (!PeekPacket(packet, kind, id) || kind != PacketKind::Request ||
        packet.size() > sizeof(Head) + kMaxExtensionBytes)
        return false;
    extension.assign(packet.begin() + sizeof(Head), packet.end());
    return extension.find('\0') == std::string::npos;
}

std::vector<uint8_t> EncodeBound(uint32_t id, const HeaderBound& bound) {
    const std::string format = bound.format.substr(0, kMaxExtensionBytes);
    std::vector<uint8_t> out = headed(PacketKind::Bound, id);
    append(out, BoundBody{bound.width, bound.height, bound.fileSize, bound.bitsPerPixel,
                          bound.bounded ? 1u : 0u, uint32_t(format.size())});
    out.insert(out.end(), format.begin(), format.end());
    return out;
}

bool ParseBound(const std::vector<uint8_t>& packet, uint32_t id, HeaderBound& bound) {
    BoundBody b{};
    size_t rest = 0;
    const char* text = nullptr;
    // rest must equal formatBytes exactly, so extra trailing bytes fail; bounded must be 0 or 1,
    // and sizes and depth must not be negative.
    if (!take(packet, PacketKind::Bound, id, b, rest, text) || b.formatBytes > kMaxExtensionBytes ||
        rest != b.formatBytes || b.bounded > 1 || b.width < 0 || b.height < 0 ||
        b.bitsPerPixel < 0)
        return false;
    // Reset first, so HeaderBound fields that are not on the wire keep their defaults.
    bound = HeaderBound();
    bound.format.assign(text, b.formatBytes);
    bound.width = b.width;
    bound.height = b.height;
    bound.bitsPerPixel = b.bitsPerPixel;
    bound.fileSize = b.fileSize;
    bound.bounded = b.bounded == 1;
    return true;
}

bool ParseShort(const std::vector<uint8_t>& packet, uint32_t id, uint64_t& bytes) {
    ShortNote note;
    // Compared with the whole 24-byte note, because the child writes its bytes raw rather than
    // through the encoders.
    if (packet.size() != sizeof note) return false;
    std::memcpy(&note, packet.data(), sizeof note);
    if (note.magic != kDecoderMagic || note.kind != uint32_t(PacketKind::Short) || note.id != id)
        return false;
    bytes = note.bytes;
    return true;
}

std::vector<uint8_t> EncodeAnswer(uint32_t id, const DecodeResult& result) {
    // Each text is cut to 1024, so an answer is at most 12 + 24 + 2048 = 2084 bytes, under
    // kMaxPacketBytes (2112).
    const std::string reason = result.reason.substr(0, kMaxReasonBytes);
    const std::string damage = result.damage.substr(0, kMaxReasonBytes);
    std::vector<uint8_t> out = headed(PacketKind::Answer, id);
    append(out, AnswerBody{result.ok ? 1 : 0, result.width, result.height, result.bpp,
                           uint32_t(reason.size()), uint32_t(damage.size())});
    out.insert(out.end(), reason.begin(), reason.end());
    out.insert(out.end(), damage.begin(), damage.end());
    return out;
}

bool ParseAnswer(const std::vector<uint8_t>& packet, uint32_t id, DecodeResult& result) {
    AnswerBody b{};
    size_t rest = 0;
    const char* text = nullptr;
    if (!take(packet, PacketKind::Answer, id, b, rest, text)) return false;
    // Both lengths are at most 1024, so their sum cannot overflow, and the rest must match it
    // exactly.
    if (b.reasonBytes > kMaxReasonBytes || b.damageBytes > kMaxReasonBytes ||
        rest != size_t(b.reasonBytes) + b.damageBytes || (b.ok != 0 && b.ok != 1))
        return false;
    result = DecodeResult();
    result.ok = b.ok == 1;
    result.width = b.width;
    result.height = b.height;
    result.bpp = b.bpp;
    result.reason.assign(text, b.reasonBytes);
    result.damage.assign(text + b.reasonBytes, b.damageBytes);
    return true;
}

bool SendPacket(int fd, const std::vector<uint8_t>& packet, const std::vector<int>& fds) {
    // The control buffer holds room for kMaxPassedFds descriptors only.
    if (fds.size() > kMaxPassedFds) return false;
    iovec io{const_cast<uint8_t*>(packet.data()), packet.size()};
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxPassedFds)] = {};
    if (!fds.empty()) {
        m.msg_control = control;
        m.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
        cmsghdr* c = CMSG_FIRSTHDR(&m);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
        std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    for (;;) {
        // MSG_NOSIGNAL makes a peer that has gone an error return instead of SIGPIPE; a packet
        // goes whole or not at all, so any count short of the size is failure.
        const ssize_t n = fds.empty() ? send(fd, packet.data(), packet.size(), MSG_NOSIGNAL)
                                      : sendmsg(fd, &m, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        return n == ssize_t(packet.size());
    }
}

Received ReceivePacket(int fd, std::vector<uint8_t>& packet, int64_t deadlineMs,
                       std::vector<int>* fds) {
    if (fds) fds->clear();
    for (;;) {
        int wait = -1;
        // A negative deadline waits without end. Otherwise the time left, capped at 1,000,000 ms
        // so it fits an int, is used: a deadline of 0 waits 0 ms and returns TimedOut once poll
        // finds nothing.
        if (deadlineMs >= 0) {
            const int64_t left = deadlineMs - SteadyMs();
            wait = left <= 0 ? 0 : int(left > 1000000 ? 1000000 : left);
        }
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, wait);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Received::Malformed;
        // A wait that ended at the cap, before the deadline, polls again.
        if (r == 0) {
            if (deadlineMs >= 0 && SteadyMs() >= deadlineMs) return Received::TimedOut;
            continue;
        }
        // One byte more than the limit, so a packet that is too long shows as n above the limit or
        // as MSG_TRUNC.
        packet.resize(kMaxPacketBytes + 1);
        iovec io{packet.data(), packet.size()};
        // Room for four descriptors past the limit, so a count a little over it is still received
        // here, counted and closed.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * (kMaxPassedFds + 4))];
        msghdr m{};
        m.msg_iov = &io;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        // poll has reported the socket readable, so it is not waited on again; EAGAIN loops back
        // to poll, and MSG_CMSG_CLOEXEC marks every received descriptor close-on-exec.
        const ssize_t n = recvmsg(fd, &m, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return errno == ECONNRESET ? Received::Closed : Received::Malformed;
        // Descriptors that came along are ours now: kept when asked for, closed otherwise.
        std::vector<int> came;
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
            // The number of descriptors in this message comes from its length minus the header's.
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int passed = -1;
                std::memcpy(&passed, CMSG_DATA(c) + i * sizeof(int), sizeof passed);
                came.push_back(passed);
            }
        }
        const bool cut = (m.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0;
        // With no fds vector, a good packet is still returned, but its descriptors are closed.
        if (n == 0 || cut || size_t(n) > kMaxPacketBytes || !fds || came.size() > kMaxPassedFds) {
            closeAll(came);
            if (n == 0) return Received::Closed; // we never send empty packets
            if (cut || size_t(n) > kMaxPacketBytes || came.size() > kMaxPassedFds)
                return Received::Malformed;
        } else {
            *fds = std::move(came);
        }
        // Shrinks the buffer from the receiving size to the bytes that came.
        packet.resize(size_t(n));
        return Received::Packet;
    }
}

} // namespace tl
