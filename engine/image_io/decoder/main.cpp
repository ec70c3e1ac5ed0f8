// The decoder program: decodes image files for the program that started it, so a library that
// crashes, hangs or runs out of memory on a hostile file takes down only a process of its own,
// and a file that makes a library run its code finds itself in a sandbox that can only read the
// one file it was handed and hand back pixels, and that ends with that file.
//
// It starts as the decoder parent: loads the libraries and sets them up, enters the sandbox, and
// then forks a child for each file (decoder_serve.h). Each child decodes its one file into the
// shared block and ends.
#include "engine/image_io/decoder/address_sanitizer.h"
#include "engine/image_io/decoder/allocation_watch.h"
#include "engine/image_io/decoder/decoder_serve.h"
#include "engine/image_io/decoder/qt_bmp_reader.h"
#include "engine/image_io/devil_image.h"
#include "engine/image_io/freeimage_bridge.h"
#include "engine/image_io/readers/heif_codecs.h"

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

#ifdef TL_ADDRESS_SANITIZER
// The limit on data cannot be set under AddressSanitizer (its shadow memory counts as data);
// there, one allocation beyond the largest budget fails instead. No leak check at a child's end:
// children end without running exit handlers, and the parent decodes nothing.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=6144:detect_leaks=0";
}
#endif

namespace {

// The most memory any child's budget can give: room for the largest picture a load gives in
// the library's own bitmap beside a conversion of it. The program sets each child's own budget
// below it.
constexpr rlim_t kMostData = rlim_t(6) << 30;

void setLimits() {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore); // a crash on a hostile file leaves no core file behind
#ifndef TL_ADDRESS_SANITIZER
    const rlimit data{kMostData, kMostData};
    setrlimit(RLIMIT_DATA, &data);
#endif
}

void decodeOneFile() {
    tl::FileRequest request;
    if (!tl::ReceiveFileRequest(request)) return;
    tl::WatchAllocations(tl::SayMemoryRefused);
    tl::DecodeAndAnswer(request);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--serve") != 0) {
        std::fprintf(stderr, "%s decodes image files for Tessaloom, which starts it itself.\n",
                     argc > 0 ? argv[0] : "tessaloom_decoder");
        return 2;
    }
    setLimits();
    tl::InitFreeImage();
    tl::InitDevil();
    tl::InitHeifDecoders(); // libheif and our HEVC and AV1 decoders, which start no thread
    // Every library a child may need is loaded now: a child can load nothing.
    tl::LoadSecondBmpReader();
    tl::SetSecondBmpReader(tl::ReadBmpWithQt);
    tl::ServeAsDecoderParent(decodeOneFile);
}
