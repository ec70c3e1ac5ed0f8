#pragma once
// What the program and its decoder processes say to each other. Every message is a single packet
// on a SOCK_SEQPACKET socket pair (so a packet arrives whole or not at all); descriptors travel
// beside a packet; the pixels of an answer lie in the shared block. Neither side trusts the
// other's packets: sizes and counts are checked before anything is used.
//
// Two conversations:
// - with the decoder parent: on its control socket the parent says it is Ready (with what its
//   sandbox lacks on this system), and each of the program's loaders Connects a channel of its
//   own (its descriptor beside the packet). On its channel a loader asks the parent to Fork a
//   child for one file, handing it the child's socket, its error stream and the shared block,
//   and the parent answers Forked on that channel with the child's process id (the child is the
//   program's own child). A loader need not wait for the answer.
// - with one child, on the child's socket: the program sends the Request (the file's descriptor
//   beside it); the child reports the file's Bound once its header is checked and waits; the
//   program sets the child's budget from it and says Go (or ends the child); the child Answers
//   and ends.
//   A child whose memory ran out says so at once (Short), before its libraries fail.
#include "engine/image_io/readers/image_decode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tl {

// Changes whenever the layout does, so a decoder of another build is never understood.
constexpr uint32_t kDecoderMagic = 0x544C4434;
constexpr size_t kMaxExtensionBytes = 64;
constexpr size_t kMaxReasonBytes = 1024; // a reason, a damage notice, a notice, each
constexpr size_t kMaxPacketBytes = 64 + 2 * kMaxReasonBytes;
constexpr size_t kMaxPassedFds = 3;

// Descriptors of the decoder parent: its control socket, besides standard input and output
// (both /dev/null) and standard error (a pipe the program reads).
constexpr int kDecoderControlFd = 3;
// Descriptors of a child once it is set up: its socket, its shared block and the file.
constexpr int kChildSocketFd = 3;
constexpr int kChildBlockFd = 4;
constexpr int kChildFileFd = 5;
// The largest shared block: the pixels of the largest picture a load gives. A child cannot grow
// it further, and the program replaces one that has grown further all the same.
constexpr uint64_t kMaxDecoderBlockBytes = uint64_t(kMaxLoadPixels) * 4;

enum class PacketKind : uint32_t {
    Ready = 1,
    Connect,
    Fork,
    Forked,
    Request,
    Bound,
    Go,
    Short,
    Answer,
};

struct Packet {
    PacketKind kind{};
    uint32_t id = 0;
    std::vector<uint8_t> body;
};

// The parent's word as it starts: what its sandbox lacks here (empty when nothing).
std::vector<uint8_t> EncodeReady(const std::string& notice);
bool ParseReady(const std::vector<uint8_t>& packet, std::string& notice);

// Connect: nothing but the kind (the channel travels beside it).
std::vector<uint8_t> EncodeConnect();
std::vector<uint8_t> EncodeFork(uint32_t id);
// The child's process id, or the errno of a failed fork (pid 0).
std::vector<uint8_t> EncodeForked(uint32_t id, int32_t pid, int32_t error);
bool ParseForked(const std::vector<uint8_t>& packet, uint32_t id, int32_t& pid, int32_t& error);

std::vector<uint8_t> EncodeRequest(uint32_t id, const std::string& extension);
bool ParseRequest(const std::vector<uint8_t>& packet, uint32_t& id, std::string& extension);

std::vector<uint8_t> EncodeBound(uint32_t id, const HeaderBound& bound);
bool ParseBound(const std::vector<uint8_t>& packet, uint32_t id, HeaderBound& bound);

// Go: nothing but the kind and the id.
std::vector<uint8_t> EncodeWord(PacketKind kind, uint32_t id);
// The kind and id of any packet of ours; false for one that is not.
bool PeekPacket(const std::vector<uint8_t>& packet, PacketKind& kind, uint32_t& id);

// The Short note is sent by a child whose memory has just run out, where nothing may allocate:
// its bytes are laid out in place.
struct ShortNote {
    uint32_t magic = kDecoderMagic;
    uint32_t kind = uint32_t(PacketKind::Short);
    uint32_t id = 0;
    uint32_t pad = 0;
    uint64_t bytes = 0; // the size of the request refused
};
bool ParseShort(const std::vector<uint8_t>& packet, uint32_t id, uint64_t& bytes);

std::vector<uint8_t> EncodeAnswer(uint32_t id, const DecodeResult& result);
// The answer's fields, when the packet is well formed and answers request `id`. The pixels are
// for the caller to check against the block.
bool ParseAnswer(const std::vector<uint8_t>& packet, uint32_t id, DecodeResult& result);

// Sends one packet whole, with descriptors beside it when given; false when it could not (the
// peer has gone, say).
bool SendPacket(int fd, const std::vector<uint8_t>& packet, const std::vector<int>& fds = {});

enum class Received { Packet, TimedOut, Closed, Malformed };
// Waits for one packet until `deadlineMs` on the steady clock (negative: no deadline). A packet
// longer than kMaxPacketBytes is Malformed. Descriptors that came beside it go into `fds` (close
// on exec) when given, up to kMaxPassedFds; otherwise, and past that, they are closed.
Received ReceivePacket(int fd, std::vector<uint8_t>& packet, int64_t deadlineMs,
                       std::vector<int>* fds = nullptr);

// Milliseconds of the steady clock, the time base of the deadlines.
int64_t SteadyMs();

} // namespace tl
