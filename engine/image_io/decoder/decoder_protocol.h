#pragma once
// What the loader and its decoder program say to each other: one request, one answer, each a
// single packet on a SOCK_SEQPACKET socket pair (so a packet arrives whole or not at all); the
// pixels of an answer lie in the shared block. Neither side trusts the other's packets: sizes
// and counts are checked before anything is used.
#include "engine/image_io/readers/image_decode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tl {

// Changes whenever the layout does, so a decoder of another build is never understood.
constexpr uint32_t kDecoderMagic = 0x544C4433;
constexpr size_t kMaxRequestText = 8192; // extension and path together
constexpr size_t kMaxReasonBytes = 1024; // a reason, and a damage notice, each
constexpr size_t kMaxPacketBytes = 16 + kMaxRequestText + 36 + 2 * kMaxReasonBytes;

// Descriptors the decoder program finds open when it starts, besides standard input and output
// (both /dev/null) and standard error (a pipe the loader reads). Every descriptor from
// kDecoderFirstOwnFd on is one it opened itself.
constexpr int kDecoderSocketFd = 3;
constexpr int kDecoderBlockFd = 4;
constexpr int kDecoderFirstOwnFd = 5;
// The largest shared block: the pixels of the largest picture a load gives. A decoder cannot
// grow it further, and the loader replaces one that has grown further all the same.
constexpr uint64_t kMaxDecoderBlockBytes = uint64_t(kMaxLoadPixels) * 4;
// Follows "--serve" for every decoder a loader starts after its first: what the first said on
// the error stream of the system's sandbox holds for them too.
constexpr const char* kDecoderQuietFlag = "--quiet";

struct DecodeRequest {
    uint32_t id = 0;
    std::string extension;
    std::string path;
};

std::vector<uint8_t> EncodeRequest(const DecodeRequest& request);
bool ParseRequest(const std::vector<uint8_t>& packet, DecodeRequest& request);

std::vector<uint8_t> EncodeAnswer(uint32_t id, const DecodeResult& result);
// The answer's fields, when the packet is well formed and answers request `id`. The pixels are
// for the caller to check against the block.
bool ParseAnswer(const std::vector<uint8_t>& packet, uint32_t id, DecodeResult& result);

// Sends one packet whole; false when it could not (the peer has gone, say).
bool SendPacket(int fd, const std::vector<uint8_t>& packet);

enum class Received { Packet, TimedOut, Closed, Malformed };
// Waits for one packet until `deadlineMs` on the steady clock (negative: no deadline). A packet
// longer than kMaxPacketBytes is Malformed.
Received ReceivePacket(int fd, std::vector<uint8_t>& packet, int64_t deadlineMs);

// Milliseconds of the steady clock, the time base of the deadlines.
int64_t SteadyMs();

} // namespace tl
