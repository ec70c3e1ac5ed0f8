// A decoder program for the loader's tests that enters the sandbox as the decoder does, and then
// does on request what code a hostile file made a library run could do there: the base name of a
// requested path says what. Any other name is answered with a 1 x 1 picture.
#include "engine/image_io/decoder/decoder_parent_watch.h"
#include "engine/image_io/decoder/decoder_protocol.h"
#include "engine/image_io/decoder/sandbox.h"
#include "platform/core/shared_block.h"
#include "tests/engine/image_io/foreign_call.h"

#include <string>
#include <unistd.h>

int main() {
    using namespace tl;
    SharedBlock block;
    block.adopt(kDecoderBlockFd);
    RestrictFilesToReading();
    EndWhenLoaderGoes(kDecoderSocketFd);
    RestrictCalls({.socket = kDecoderSocketFd,
                   .block = kDecoderBlockFd,
                   .blockBytes = kMaxDecoderBlockBytes,
                   .firstOwn = kDecoderFirstOwnFd});
    std::vector<uint8_t> packet;
    while (ReceivePacket(kDecoderSocketFd, packet, -1) == Received::Packet) {
        DecodeRequest q;
        if (!ParseRequest(packet, q)) return 1;
        const std::string name = q.path.substr(q.path.rfind('/') + 1);
        if (name == "foreign") {
            test::faultsEndSilently(); // where the kernel runs no i386 calls, the call faults
            test::foreignGetpid();
        } else if (name == "unanswered") {
            test::faultsEndSilently();
            test::unansweredInterrupt();
        } else if (name == "chatter") {
            // Far more than a pipe holds, with a terminal's controls in it: a title, a bell, a
            // cleared screen.
            const std::string line = "chatter \x1b]0;title\x07\x1b[2J\t\xff end\n";
            for (size_t written = 0; written < (size_t(256) << 10); written += line.size())
                if (write(STDERR_FILENO, line.data(), line.size()) < 0) {
                }
        }
        uint8_t* p = block.writable(4);
        if (p) p[0] = p[1] = p[2] = p[3] = 9;
        DecodeResult r;
        r.ok = p != nullptr;
        r.width = r.height = 1;
        r.bpp = 32;
        if (!SendPacket(kDecoderSocketFd, EncodeAnswer(q.id, r))) return 1;
    }
    return 0;
}
