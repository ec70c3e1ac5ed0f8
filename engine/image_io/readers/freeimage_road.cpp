/*
 * Reads a format through FreeImage straight from an open descriptor. A Stream carries the
 * descriptor, the file's size and a position of its own, and the four procs let FreeImage read,
 * seek and tell through it with positional reads, never writing. ReadFreeImageRoad runs the road's
 * bound and its prepare step, then a header-only load where the plugin has one, then the full
 * load, checking the size against the cap at each stage before the bridge converts the bitmap into
 * the caller's target. While it reads, a Listening object routes FreeImage's messages into `said`,
 * from which the damage note is drawn.
 */
#include "engine/image_io/readers/freeimage_road.h"

#include "engine/image_io/freeimage_bridge.h"
#include "engine/image_io/readers/damage_notice.h"
#include "engine/image_io/readers/format_table.h"
#include "engine/image_io/readers/header_check.h"
#include "platform/core/file_io.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tl {

namespace {

// The file as FreeImage reads it: our descriptor, read at a position of our own.
struct Stream {
    int fd;
    uint64_t size;
    // The position FreeImage reads from next; a seek may set it past `size`, and reads there
    // return nothing.
    uint64_t at = 0;
};

unsigned DLL_CALLCONV readProc(void* buffer, unsigned size, unsigned count, fi_handle h) {
    auto* s = static_cast<Stream*>(h);
    if (size == 0) return 0;
    // Counted in 64 bits so size times count cannot wrap; e.g. 3 items of 4 bytes with 10 bytes
    // left at `at` reads 10 bytes and returns 2 whole items.
    const uint64_t want = uint64_t(size) * count;
    const size_t got =
        s->at < s->size ? readAt(s->fd, buffer, size_t(std::min(want, s->size - s->at)), s->at) : 0;
    s->at += got;
    return unsigned(got / size);
}
unsigned DLL_CALLCONV writeProc(void*, unsigned, unsigned, fi_handle) {
    return 0;
}
int DLL_CALLCONV seekProc(fi_handle h, long offset, int origin) {
    auto* s = static_cast<Stream*>(h);
    // SEEK_END counts from the size the file had when opened; e.g. offset -4 on a 100-byte file
    // moves the position to 96.
    const int64_t base = origin == SEEK_SET   ? 0
                         : origin == SEEK_CUR ? int64_t(s->at)
                                              : int64_t(s->size);
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) return -1;
    const int64_t to = base + offset;
    // Only a position before the start is refused; one past the end is kept, and reads from it get
    // zero items.
    if (to < 0) return -1;
    s->at = uint64_t(to);
    return 0;
}
long DLL_CALLCONV tellProc(fi_handle h) {
    return long(static_cast<Stream*>(h)->at);
}

// What FreeImage says while it reads (a plugin that reads on over damage says so only there).
std::vector<std::string> said;
// Each message still goes to the bridge's usual handler, and at most the first 16 are kept for the
// damage note.
void DLL_CALLCONV hear(FREE_IMAGE_FORMAT format, const char* message) {
    FreeImageMessage(format, message);
    if (message && said.size() < 16) said.emplace_back(message);
}
class Listening {
public:
    // Clears what the previous read heard before listening, so the damage note speaks of this file
    // only; the destructor hands messages back to FreeImageMessage on every return path.
    Listening() {
        said.clear();
        FreeImage_SetOutputMessage(hear);
    }
    ~Listening() { FreeImage_SetOutputMessage(FreeImageMessage); }
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;
};

PictureRead refused(std::string reason, bool libraryFailed = false) {
    PictureRead r;
    r.reason = std::move(reason);
    r.libraryFailed = libraryFailed;
    return r;
}

std::string libraryReason() {
    return LoadReason(FreeImageLastError().empty() ? std::string("The file could not be read")
                                                   : "FreeImage: " + FreeImageLastError());
}

} // namespace

// The format's row must have a header check. The refusal is whichever problem RefusedByHeader
// finds first: a picture over the cap, a walk's refusal, a missing part, or a file too short. The
// width and height are those the check declared.
template <FREE_IMAGE_FORMAT Format> DeclaredPicture HeaderChecksBound(int fd, uint64_t fileSize) {
    const FormatNeeds needs = CheckHeader(FormatOfFreeImage(Format)->check, fd, fileSize);
    DeclaredPicture b{needs.width, needs.height, {}};
    RefusedByHeader(needs, fileSize, b.refusal);
    return b;
}
template DeclaredPicture HeaderChecksBound<FIF_EXR>(int, uint64_t);
template DeclaredPicture HeaderChecksBound<FIF_HDR>(int, uint64_t);

PictureRead ReadFreeImageRoad(const FreeImageRoad& road, int fd, uint64_t fileSize,
                              const PixelTarget& target) {
    InitFreeImage();
    FreeImageLastError().clear();
    std::string reason;
    if (road.bound) {
        const DeclaredPicture b = road.bound(fd, fileSize);
        // A refusal from the bound is kept as it is; otherwise the declared size is still measured
        // against the cap.
        if (!b.refusal.empty() || TooLarge(b.width, b.height, reason))
            return refused(b.refusal.empty() ? reason : b.refusal);
    }
    if (road.prepare) road.prepare();
    // Listening starts after the bound and prepare step, so only what FreeImage says during the
    // loads below is heard.
    const Listening listening;
    FreeImageIO io{readProc, writeProc, seekProc, tellProc};
    if (FreeImage_FIFSupportsNoPixels(road.format)) {
        Stream header{fd, fileSize};
        const FiBitmap h(
            FreeImage_LoadFromHandle(road.format, &io, &header, road.flags | FIF_LOAD_NOPIXELS));
        // A failed header load counts as the library failing and is marked libraryFailed; the full
        // load is not tried.
        if (!h) return refused(libraryReason(), true);
        if (TooLarge(FreeImage_GetWidth(h.get()), FreeImage_GetHeight(h.get()), reason))
            return refused(reason);
    }
    // A fresh Stream, so the full load starts at position 0 whatever the header load left.
    Stream stream{fd, fileSize};
    const FiBitmap dib(FreeImage_LoadFromHandle(road.format, &io, &stream, road.flags));
    if (!dib) return refused(libraryReason(), true);
    PictureRead r;
    // Checked again on the decoded bitmap, for plugins without a header-only load, where this is
    // the first measure of the size.
    if (TooLarge(FreeImage_GetWidth(dib.get()), FreeImage_GetHeight(dib.get()), reason))
        return refused(reason);
    r.bpp = int32_t(FreeImage_GetBPP(dib.get()));
    // Taken after the load, so the note covers all that FreeImage said while decoding.
    r.damage = DamageNotice(said);
    // The bridge reports the converted size before asking the target for storage, so width and
    // height are set even where the target refuses.
    r.ok = FreeImage_ConvertToBgr0(dib.get(), [&](int32_t w, int32_t h) {
        r.width = w;
        r.height = h;
        return target(w, h);
    });
    if (!r.ok) return refused(FreeImageLastError());
    return r;
}

} // namespace tl
