// A decoder program that misbehaves on request, for the loader's tests: the parent forks a child
// for each file as the decoder's does (without its sandbox), and the file's extension says how
// the child misbehaves. Any other extension is answered with a 2 x 1 picture of (1, 2, 3) and
// (4, 5, 6), 24 bits per pixel.
#include "engine/image_io/decoder/decoder_serve.h"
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

void misbehave() {
    FileRequest q;
    if (!ReceiveFileRequest(q)) return;
    SharedBlock block;
    block.adopt(kChildBlockFd);
    // The extension says how, or for a PNG the file's first bytes (the loader takes only the
    // extensions it reads).
    std::string name = q.extension;
    if (name == "png") {
        char first[16];
        const ssize_t n = pread(kChildFileFd, first, sizeof first, 0);
        name.assign(first, size_t(n > 0 ? n : 0));
    }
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
        SendPacket(kChildSocketFd, answer);
    } else if (name == "bound") {
        // The header's bound reported twice, as a child that would raise its own budget.
        HeaderBound b;
        b.width = b.height = 1;
        if (!ReportBound(q, b) || !ReportBound(q, b)) return;
        answer = twoPixels(block, q.id);
    } else if (name == "control") {
        DecodeResult r;
        r.reason = "\x1b[2J\xc2\x9b" "31m\xe2\x80\xae" "gpj.exe\xff\xfe";
        answer = EncodeAnswer(q.id, r);
    } else {
        answer = twoPixels(block, q.id);
    }
    SendPacket(kChildSocketFd, answer);
}

} // namespace

int main() {
    ServeAsDecoderParent(misbehave, false);
}
