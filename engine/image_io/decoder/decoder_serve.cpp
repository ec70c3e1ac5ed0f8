#include "engine/image_io/decoder/decoder_serve.h"

#include "engine/image_io/decoder/sandbox.h"
#include "engine/image_io/readers/image_routes.h"
#include "platform/core/shared_block.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tl {

namespace {

// The request the child serves, for the note of refused memory.
uint32_t servedRequest = 0;

// A received descriptor's copy above every number a child gives its own, so that placing one
// never overwrites another.
constexpr int kAboveChildFds = 16;

// The program, whose child every decoder child is.
pid_t program = 0;

// In a new child: it ends when the program does (it is the program's child, made by a thread
// that lives as long as the program uses its decoder); its error stream, socket and block at
// their numbers (the parent's control socket goes, replaced by the child's own), nothing else
// open, and the narrower filter.
void becomeChild(const std::vector<int>& passed) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != program) _exit(1);
    int high[3];
    for (int i = 0; i < 3; ++i) {
        high[i] = fcntl(passed[size_t(i)], F_DUPFD_CLOEXEC, kAboveChildFds);
        if (high[i] < 0) _exit(1);
    }
    if (dup2(high[1], STDERR_FILENO) < 0 || dup2(high[0], kChildSocketFd) < 0 ||
        dup2(high[2], kChildBlockFd) < 0 || close_range(kChildBlockFd + 1, ~0u, 0) != 0)
        _exit(1);
    RestrictChild(kChildSocketFd);
}

} // namespace

void ServeAsDecoderParent(ChildWork work, bool sandbox) {
    program = getppid();
    std::string notice;
    if (sandbox) {
        const SandboxLayer files = RestrictFilesToNone();
        const SandboxLayer calls = RestrictCalls({.socket = kDecoderControlFd,
                                                  .block = kChildBlockFd,
                                                  .blockBytes = kMaxDecoderBlockBytes,
                                                  .firstOwn = kChildFileFd});
        notice = SandboxNotice(files, calls);
    }
    if (!SendPacket(kDecoderControlFd, EncodeReady(notice))) _exit(1);
    // The control socket first, then a channel for each loader.
    std::vector<pollfd> channels{{kDecoderControlFd, POLLIN, 0}};
    std::vector<uint8_t> packet;
    std::vector<int> fds;
    for (;;) {
        if (poll(channels.data(), channels.size(), -1) < 0) {
            if (errno == EINTR) continue;
            _exit(1);
        }
        for (size_t i = 0; i < channels.size(); ++i) {
            if (!channels[i].revents) continue;
            const int channel = channels[i].fd;
            const Received got = ReceivePacket(channel, packet, 0, &fds);
            PacketKind kind{};
            uint32_t id = 0;
            const bool ours = got == Received::Packet && PeekPacket(packet, kind, id);
            if (channel == kDecoderControlFd) {
                if (got == Received::Closed) _exit(0); // the program has gone: so do we
                if (!ours || kind != PacketKind::Connect || fds.size() != 1) _exit(1);
                channels.push_back({fds[0], POLLIN, 0});
                continue;
            }
            if (!ours || kind != PacketKind::Fork || fds.size() != 3) {
                // A loader that has gone, or one that asks what nobody asks: its channel closes.
                for (const int fd : fds) close(fd);
                close(channel);
                channels[i].fd = -1;
                continue;
            }
            const pid_t child = ForkDecoderChild();
            if (child == 0) {
                becomeChild(fds);
                work();
                _exit(0);
            }
            const int error = child < 0 ? errno : 0;
            for (const int fd : fds) close(fd);
            SendPacket(channel, EncodeForked(id, child > 0 ? child : 0, error));
        }
        std::erase_if(channels, [](const pollfd& p) { return p.fd < 0; });
    }
}

bool ReceiveFileRequest(FileRequest& request) {
    std::vector<uint8_t> packet;
    std::vector<int> fds;
    if (ReceivePacket(kChildSocketFd, packet, -1, &fds) != Received::Packet) return false;
    // The file's descriptor takes the lowest free number, which is kChildFileFd.
    if (fds.size() != 1 || fds[0] != kChildFileFd)
        return false;
    if (!ParseRequest(packet, request.id, request.extension)) return false;
    servedRequest = request.id;
    return true;
}

void SayMemoryRefused(size_t bytes) {
    ShortNote note;
    note.id = servedRequest;
    note.bytes = bytes;
    send(kChildSocketFd, &note, sizeof note, MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool ReportBound(const FileRequest& request, const HeaderBound& bound) {
    if (!SendPacket(kChildSocketFd, EncodeBound(request.id, bound))) return false;
    std::vector<uint8_t> packet;
    PacketKind kind{};
    uint32_t id = 0;
    return ReceivePacket(kChildSocketFd, packet, -1) == Received::Packet &&
           PeekPacket(packet, kind, id) && kind == PacketKind::Go && id == request.id &&
           packet.size() == sizeof(uint32_t) * 3;
}

void AnswerAndEnd(const FileRequest& request, const DecodeResult& result) {
    SendPacket(kChildSocketFd, EncodeAnswer(request.id, result));
    _exit(0);
}

void DecodeAndAnswer(const FileRequest& request) {
    DecodeResult result;
    const ImageRoute* route = FindImageRoute(request.extension);
    if (!route) {
        result.reason = LoadReason("No reader takes the extension");
        AnswerAndEnd(request, result);
    }
    SharedBlock block;
    block.adopt(kChildBlockFd);
    std::string noRoom;
    result = DecodeOpenFile(
        *route, kChildFileFd, request.extension,
        [&](int32_t w, int32_t h) {
            uint8_t* p = block.writable(size_t(w) * size_t(h) * 4);
            if (!p)
                noRoom = LoadReason("Not enough memory for a picture of " + std::to_string(w) +
                                    " x " + std::to_string(h) + " pixels");
            return p;
        },
        [&](const HeaderBound& bound) {
            return ReportBound(request, bound) ? std::string()
                                               : LoadReason("The load was dropped");
        });
    if (!noRoom.empty()) result.reason = noRoom;
    AnswerAndEnd(request, result);
}

} // namespace tl
