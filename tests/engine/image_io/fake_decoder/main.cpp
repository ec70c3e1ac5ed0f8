// A decoder program that misbehaves on request, for the loader's and the batch run's tests: the
// base name of a requested path, less its extension, says how. Any other name is answered with a 2
// x 1 picture of (1, 2, 3) and (4, 5, 6), 24 bits per pixel.
#include "engine/image_io/decoder/decoder_parent_watch.h"
#include "engine/image_io/decoder/decoder_protocol.h"
#include "platform/core/shared_block.h"
#include "tests/engine/image_io/foreign_call.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

using namespace tl;

DecodeResult picture(int32_t width, int32_t height, int32_t bpp) {
    DecodeResult r;
    r.ok = true;
    r.width = width;
    r.height = height;
    r.bpp = bpp;
    return r;
}

// Writes the 2 x 1 picture into the block and answers with it.
std::vector<uint8_t> twoPixels(SharedBlock& block, uint32_t id) {
    uint8_t* p = block.writable(8);
    const uint8_t px[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    if (p) std::memcpy(p, px, 8);
    return EncodeAnswer(id, picture(2, 1, 24));
}

} // namespace

int main() {
    EndWhenLoaderGoes(kDecoderSocketFd);
    SharedBlock block;
    block.adopt(kDecoderBlockFd);
    std::vector<uint8_t> packet;
    while (ReceivePacket(kDecoderSocketFd, packet, -1) == Received::Packet) {
        DecodeRequest q;
        if (!ParseRequest(packet, q)) return 1;
        // The base name less any extension, so a batch's "crash.png" crashes too.
        const std::string base = q.path.substr(q.path.rfind('/') + 1);
        const std::string name = base.substr(0, base.find('.'));
        std::vector<uint8_t> answer;
        if (name == "hang") {
            for (;;) pause();
        } else if (name == "crash") {
            test::faultsEndSilently();
            raise(SIGSEGV);
        } else if (name == "silent") {
            _exit(0);
        } else if (name == "magic") {
            answer = EncodeAnswer(q.id, picture(1, 1, 24));
            answer[0] ^= 1;
        } else if (name == "id") {
            answer = EncodeAnswer(q.id + 1, picture(1, 1, 24));
        } else if (name == "reason") {
            DecodeResult r;
            r.reason = "why";
            answer = EncodeAnswer(q.id, r);
            answer.push_back('!'); // one byte more than the reason's length says
        } else if (name == "short") {
            answer = {1, 2, 3};
        } else if (name == "long") {
            answer.assign(kMaxPacketBytes + 100, 0);
        } else if (name == "unbacked") {
            answer = EncodeAnswer(q.id, picture(4000, 3000, 24)); // the block was never grown
        } else if (name == "negative") {
            block.writable(64);
            answer = EncodeAnswer(q.id, picture(-5, 3, 24));
        } else if (name == "huge") {
            answer = EncodeAnswer(q.id, picture(20000, 20000, 24));
        } else if (name == "depth") {
            block.writable(64);
            answer = EncodeAnswer(q.id, picture(1, 1, 7));
        } else if (name == "unasked") {
            // The right answer, then one nobody asked for.
            answer = twoPixels(block, q.id);
            SendPacket(kDecoderSocketFd, answer);
        } else {
            answer = twoPixels(block, q.id);
        }
        if (!SendPacket(kDecoderSocketFd, answer)) return 1;
    }
    return 0;
}
