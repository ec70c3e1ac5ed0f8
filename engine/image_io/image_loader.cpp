#include "engine/image_io/image_loader.h"

#include "engine/image_io/decode_path.h"
#include "engine/image_io/decoder/decoder_client.h"
#include "engine/image_io/decoder/decoder_program.h"
#include "engine/image_io/decoder/decoder_protocol.h"
#include "engine/image_io/freeimage_bridge.h"
#include "platform/core/report_text.h"

#include <new>
#include <unistd.h>

namespace tl {

namespace {

constexpr int32_t kDefaultTimeoutMs = 30000;

bool isolatedLoads = true;
int32_t loaderTimeoutMs = kDefaultTimeoutMs;

// The bitmap takes the picture's size, keeping its storage when the size is unchanged.
uint8_t* resizeFor(Bitmap32& into, int32_t width, int32_t height) {
    try {
        const size_t bytes = size_t(width) * size_t(height) * 4;
        ReservePictureStorage(into.pixels, bytes);
        into.pixels.resize(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    into.width = width;
    into.height = height;
    return into.pixels.data();
}

// What a decode says reaches the report as text fit to show, whatever the file made a library
// write.
LoadResult fromDecode(const DecodeResult& d) {
    LoadResult r;
    r.ok = d.ok;
    r.width = d.width;
    r.height = d.height;
    r.bpp = d.bpp;
    r.reason = CleanReportText(d.reason);
    r.damage = CleanReportText(d.damage);
    return r;
}

} // namespace

struct AsyncImageLoader::Impl {
    Impl(bool isolatedLoads, const std::string& program)
        : isolated(isolatedLoads), client(program) {}

    bool isolated;
    int32_t timeoutMs = kDefaultTimeoutMs;
    DecoderClient client;
    bool pending = false;
    std::string refused; // a load that fails without the decoder
    std::string path, extension;
    Bitmap32 decoded; // the in-process road's pixels for a caller that takes rows
};

AsyncImageLoader::AsyncImageLoader(bool isolated)
    : impl_(std::make_unique<Impl>(isolated, DecoderProgramPath())) {}

AsyncImageLoader::AsyncImageLoader(const std::string& decoderProgram)
    : impl_(std::make_unique<Impl>(true, decoderProgram)) {}

AsyncImageLoader::~AsyncImageLoader() = default;

void AsyncImageLoader::setTimeout(int32_t milliseconds) {
    impl_->timeoutMs = milliseconds > 0 ? milliseconds : 1;
}

void AsyncImageLoader::start(const std::string& path, const std::string& extension) {
    Impl& m = *impl_;
    cancel();
    m.pending = true;
    m.path = path;
    m.extension = extension;
    m.refused = LoadRefusal(path, extension);
    if (!m.refused.empty() || !m.isolated) return;
    // The decoder is handed the file itself: it can open nothing by its name.
    const int fd = OpenRegularFile(path, m.refused);
    if (fd < 0) return;
    m.client.send(extension, fd, SteadyMs() + m.timeoutMs);
    close(fd);
}

bool AsyncImageLoader::pending() const {
    return impl_->pending;
}

LoadResult AsyncImageLoader::collect(const RowsTaker& take) {
    Impl& m = *impl_;
    if (!m.isolated || !m.pending || !m.refused.empty()) {
        // Nothing to copy from: the in-process road decodes into a bitmap of its own.
        const LoadResult r = collect(m.decoded);
        if (r.ok) take(m.decoded.pixels.data(), m.decoded.width, m.decoded.height);
        return r;
    }
    m.pending = false;
    const uint8_t* pixels = nullptr;
    const LoadResult r = fromDecode(m.client.receive(pixels));
    if (r.ok) take(pixels, r.width, r.height);
    return r;
}

LoadResult AsyncImageLoader::collect(Bitmap32& into) {
    Impl& m = *impl_;
    LoadResult r;
    if (!m.pending) {
        r.reason = LoadReason("No load was started");
        return r;
    }
    m.pending = false;
    if (!m.refused.empty()) {
        r.reason = m.refused;
        return r;
    }
    if (!m.isolated) {
        // Decoded straight into the bitmap's storage; only a success calls the target.
        return fromDecode(DecodeImagePath(
            m.path, m.extension, [&](int32_t w, int32_t h) { return resizeFor(into, w, h); }));
    }
    const uint8_t* pixels = nullptr;
    r = fromDecode(m.client.receive(pixels));
    if (!r.ok) return r;
    // One pass over the bitmap's storage: kept when it is large enough, never zeroed first.
    try {
        const size_t bytes = size_t(r.width) * size_t(r.height) * 4;
        ReservePictureStorage(into.pixels, bytes);
        into.pixels.assign(pixels, pixels + bytes);
    } catch (const std::bad_alloc&) {
        r = LoadResult();
        r.reason = LoadReason("Not enough memory for the picture");
        return r;
    }
    into.width = r.width;
    into.height = r.height;
    return r;
}

std::optional<std::pair<int64_t, int64_t>> AsyncImageLoader::declaredSize() {
    Impl& m = *impl_;
    if (!m.pending || !m.refused.empty() || !m.isolated) return std::nullopt;
    const std::optional<HeaderBound> bound = m.client.waitForBound();
    if (!bound || bound->width <= 0 || bound->height <= 0) return std::nullopt;
    return std::make_pair(bound->width, bound->height);
}

void AsyncImageLoader::cancel() {
    Impl& m = *impl_;
    if (!m.pending) return;
    m.pending = false;
    m.client.abandon();
}

pid_t AsyncImageLoader::decoderProcess() const {
    return impl_->client.pid();
}

pid_t AsyncImageLoader::decoderParentProcess() const {
    return impl_->client.parentPid();
}

ChildUsage AsyncImageLoader::decoderUsage() const {
    return impl_->isolated ? impl_->client.lastUsage() : ChildUsage();
}

void SetLoaderIsolation(bool isolated) {
    isolatedLoads = isolated;
}

void SetLoaderTimeout(int32_t milliseconds) {
    loaderTimeoutMs = milliseconds > 0 ? milliseconds : 1;
}

Bitmap32 LoadImageFile(const std::string& path, const std::string& extension) {
    // The decoder of the blocking form lives as long as the program.
    static AsyncImageLoader isolated(true);
    static AsyncImageLoader inProcess(false);
    AsyncImageLoader& loader = isolatedLoads ? isolated : inProcess;
    loader.setTimeout(loaderTimeoutMs);
    loader.start(path, extension);
    Bitmap32 picture;
    const LoadResult r = loader.collect(picture);
    if (!r.ok) {
        SetFreeImageError(r.reason, false);
        return {};
    }
    LoadedWidth = r.width;
    LoadedHeight = r.height;
    LoadedBpp = r.bpp;
    return picture;
}

} // namespace tl
