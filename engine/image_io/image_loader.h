#pragma once
// Reads an image file, chosen by its extension, into an owned 32-bit bitmap.
//
// The libraries decode in our decoder program (tessaloom_decoder), in a process of its own for
// each file, so a library that crashes, hangs or runs out of memory on a hostile file fails that
// one load with a reason instead of hurting the program or another file's load. Pixels come
// back through a block of shared memory that is reused from one load to the next.
//
// Two forms: LoadImageFile blocks until the picture is there; AsyncImageLoader starts a load and
// collects it later, so the decoder reads picture i + 1 while the program works on picture i.
#include "platform/core/bitmap.h"
#include "platform/core/child_process.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <sys/types.h>

namespace tl {

// Size and depth of the last picture LoadImageFile gave; written only when a load succeeds (the
// workbench also writes the first two for the formats it opens itself).
inline int32_t LoadedWidth = 0;
inline int32_t LoadedHeight = 0;
inline int32_t LoadedBpp = 0; // bits per pixel of the FreeImage bitmap the picture was read into

// Loads the file; an empty bitmap when it was not read or the extension is not one the loader
// handles, with the reason in FreeImageLastError ("[LoadImageFile] Not a regular file",
// "... The picture is too large (60000 x 60000 pixels)", "... The decoder timed out and was
// stopped", "... The decoder crashed (signal 11 (Segmentation fault))", or the library's own
// message). For one thread at a time, like the module values it writes.
Bitmap32 LoadImageFile(const std::string& path, const std::string& extension);

// Where LoadImageFile decodes: in the decoder program (the default) or in this process (tests
// and fuzzing, where a library's crash should show as one).
void SetLoaderIsolation(bool isolated);
// How long the decoder may take over one file before it is stopped and the load fails (30 s by
// default).
void SetLoaderTimeout(int32_t milliseconds);

// The outcome of one load of an AsyncImageLoader.
struct LoadResult {
    bool ok = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bpp = 0;    // as LoadedBpp
    std::string reason; // why not, when !ok (the texts of FreeImageLastError above)
    // Empty when the file was read whole; else what the library said of the part it could not
    // read ("Premature end of JPEG file"), which it filled in.
    std::string damage;
};

// Loads with one request in flight: start a load, do other work while the decoder reads the
// file, then collect the pixels (or cancel). Each loader has its own decoder parent, started by
// its first load and ended with the loader, which makes a process for each file. Distinct isolated loaders may be used on distinct
// threads at once; one loader is for one thread at a time. An isolated loader neither reads nor
// writes LoadedWidth, LoadedHeight, LoadedBpp and FreeImageLastError; one that decodes in this
// process drives the libraries here, which allow one load at a time in the whole program.
class AsyncImageLoader {
public:
    // isolated: decode in the decoder program; false decodes in this process, at collect().
    explicit AsyncImageLoader(bool isolated = true);
    // Isolated, with the decoder program at `decoderProgram` (tests run their own decoders).
    explicit AsyncImageLoader(const std::string& decoderProgram);
    ~AsyncImageLoader();
    AsyncImageLoader(const AsyncImageLoader&) = delete;
    AsyncImageLoader& operator=(const AsyncImageLoader&) = delete;

    // How long one load may take, counted from its start (30 s by default).
    void setTimeout(int32_t milliseconds);

    // Starts loading the file and returns at once; a load still in flight is cancelled first.
    // What cannot be tried at all (an extension no reader takes, a path that is not a regular
    // file) fails at collect() without the decoder.
    void start(const std::string& path, const std::string& extension);
    // True from start() until collect() or cancel().
    bool pending() const;
    // Waits for the load started last (until its timeout) and puts its pixels into `into`:
    // rows top-down, blue, green, red, 0. The storage of `into` is kept when the new picture has
    // the same size, so a batch that collects into one bitmap touches no fresh memory. On
    // failure `into` is left as it was. Without a load started, fails.
    LoadResult collect(Bitmap32& into);
    // What the form of collect below hands the pixels to: `rows` top-down, blue, green, red, 0,
    // width * 4 bytes a row, valid only during the call.
    using RowsTaker = std::function<void(const uint8_t* rows, int32_t width, int32_t height)>;
    // collect for a caller that copies the pixels into storage of its own: from the decoder's
    // block straight there, with no bitmap between. `take` is called only on success.
    LoadResult collect(const RowsTaker& take);
    // Drops the load in flight, if any; the decoder is stopped when it is still working on it.
    void cancel();
    // Waits until the file's header has been read (or the load has ended) and gives the size of
    // the picture it declares, where the header says: what a caller may set memory aside for
    // before the pixels come. Nothing where the header gives no size, the load failed first, or
    // the load decodes in this process.
    std::optional<std::pair<int64_t, int64_t>> declaredSize();

    // The process that decodes the load in flight, else the last load; 0 before any. Each file
    // is decoded by a process of its own. For tests and diagnostics.
    pid_t decoderProcess() const;
    // The decoder parent that makes those processes, one for each loader; 0 before the first load.
    pid_t decoderParentProcess() const;
    // What that process used, once it has ended (after collect), for tests, benchmarks and
    // diagnostics; nothing for a load in this process.
    ChildUsage decoderUsage() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tl
