// The decoder program: decodes image files for the loader of the program that started it, so a
// library that crashes, hangs or runs out of memory on a hostile file takes down only this
// process, and a file that makes a library run its code finds itself in a sandbox that can only
// read files and hand back pixels. It serves requests on descriptor 3 and writes pixels into the
// shared block at descriptor 4 until the loader goes away.
#include "engine/image_io/decode_path.h"
#include "engine/image_io/decoder/address_sanitizer.h"
#include "engine/image_io/decoder/clean_memory.h"
#include "engine/image_io/decoder/decoder_parent_watch.h"
#include "engine/image_io/decoder/decoder_protocol.h"
#include "engine/image_io/decoder/qt_bmp_reader.h"
#include "engine/image_io/decoder/sandbox.h"
#include "engine/image_io/devil_image.h"
#include "engine/image_io/freeimage_bridge.h"
#include "platform/core/shared_block.h"

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <sys/resource.h>
#include <vector>

#ifdef TL_ADDRESS_SANITIZER
// The address-space limit cannot be set under AddressSanitizer (it reserves terabytes for
// itself); there, one allocation beyond the same bound fails instead.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=4096";
}
#endif

namespace {

// Room for the largest picture a load gives (1 GiB of pixels in the block, the library's own
// bitmap beside it and a conversion of that); a decompression bomb runs out of memory here.
constexpr rlim_t kAddressSpace = rlim_t(4) << 30;

void setLimits() {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore); // a crash on a hostile file leaves no core file behind
#ifndef TL_ADDRESS_SANITIZER
    const rlimit space{kAddressSpace, kAddressSpace};
    setrlimit(RLIMIT_AS, &space);
#endif
}

// Blocks below the size our allocator maps on its own (clean_memory.h) stay with the C library's
// heap once freed, up to a bound, rather than going back to the system and coming again.
constexpr size_t kKeptFreeBytes = size_t(512) << 20;

void keepFreedMemory() {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, int(kKeptFreeBytes));
}

// After an unusually large picture, what it freed goes back to the system.
void giveBackSurplus() {
    if (mallinfo2().fordblks > kKeptFreeBytes) malloc_trim(0);
}

// The sandbox, for the rest of our life, entered before the first request. The order matters:
// Landlock binds only the thread that asks and the threads it starts later, so it comes while
// this is our only thread; the thread that ends us when the loader goes starts next, inside it;
// the call filter comes last, put on both threads at once, and from then on no thread or process
// can be started. A layer this system lacks is said once on the error stream (`quiet`: an
// earlier decoder of the same loader has said it).
void enterSandbox(bool quiet) {
    const tl::SandboxLayer files = tl::RestrictFilesToReading();
    tl::EndWhenLoaderGoes(tl::kDecoderSocketFd);
    const tl::SandboxLayer calls = tl::RestrictCalls({.socket = tl::kDecoderSocketFd,
                                                      .block = tl::kDecoderBlockFd,
                                                      .blockBytes = tl::kMaxDecoderBlockBytes,
                                                      .firstOwn = tl::kDecoderFirstOwnFd});
    const std::string notice = tl::SandboxNotice(files, calls);
    if (!notice.empty() && !quiet) std::fprintf(stderr, "%s\n", notice.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const bool quiet = argc == 3 && std::strcmp(argv[2], tl::kDecoderQuietFlag) == 0;
    if ((argc != 2 && !quiet) || std::strcmp(argv[1], "--serve") != 0) {
        std::fprintf(stderr, "%s decodes image files for Tessaloom, which starts it itself.\n",
                     argc > 0 ? argv[0] : "tessaloom_decoder");
        return 2;
    }
    setLimits();
    keepFreedMemory();
    tl::SharedBlock block;
    block.adopt(tl::kDecoderBlockFd);
    tl::InitFreeImage();
    tl::InitDevil();
    tl::SetSecondBmpReader(tl::ReadBmpWithQt);
    enterSandbox(quiet);
    std::vector<uint8_t> packet;
    for (;;) {
        const tl::Received got = tl::ReceivePacket(tl::kDecoderSocketFd, packet, -1);
        if (got == tl::Received::Closed) return 0;
        tl::DecodeRequest request;
        if (got != tl::Received::Packet || !tl::ParseRequest(packet, request)) return 1;
        std::string noRoom;
        tl::DecodeResult result =
            tl::DecodeImagePath(request.path, request.extension, [&](int32_t w, int32_t h) {
                uint8_t* p = block.writable(size_t(w) * size_t(h) * 4);
                if (!p)
                    noRoom =
                        tl::LoadReason("Not enough memory for a picture of " + std::to_string(w) +
                                       " x " + std::to_string(h) + " pixels");
                return p;
            });
        if (!noRoom.empty()) result.reason = noRoom;
        if (!tl::SendPacket(tl::kDecoderSocketFd, tl::EncodeAnswer(request.id, result))) return 1;
        // A library that failed on a hostile file may have damaged this process in ways that
        // show only later, in another picture: the next load gets a fresh decoder (the answer
        // says so, and the loader waits for us to end).
        if (result.libraryFailed) return 0;
        giveBackSurplus();
        // What the libraries' frames left on the stack goes too (their heap memory was cleared
        // as it was freed).
        tl::ClearStackBelowHere();
    }
}
