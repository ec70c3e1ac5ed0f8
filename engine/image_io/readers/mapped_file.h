#pragma once
// The start of a file mapped for a reader of bytes: read where it lies, copied nowhere, and
// counted in no limit on the decoder's data (a mapping of a file that is only read). A file cut
// shorter while it is mapped ends the process that reads it, as a crash does: in the decoder,
// the file's own process.
#include "engine/image_io/readers/format_table.h"
#include "engine/image_io/readers/image_decode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

namespace tl {

class MappedFile {
public:
    // The file's first `size` bytes (its size when it was opened, or less).
    MappedFile(int fd, uint64_t size) : size_(size_t(std::min<uint64_t>(size, SIZE_MAX))) {
        if (size_ == 0) return;
        void* p = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) data_ = static_cast<const uint8_t*>(p);
    }
    ~MappedFile() {
        if (data_) munmap(const_cast<uint8_t*>(data_), size_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    // Null where the file is empty or could not be mapped.
    const uint8_t* data() const { return data_; }
    size_t size() const { return data_ ? size_ : 0; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_;
};

// A reader of bytes (`read(bytes, size)`, giving a DecodeResult) on the file's first `size` bytes
// as they lie.
template <class Read> DecodeResult ReadMapped(int fd, uint64_t size, const Read& read) {
    const MappedFile file(fd, size);
    if (!file.data()) {
        DecodeResult r;
        r.reason = LoadReason("Not enough memory to read the file");
        return r;
    }
    return read(file.data(), file.size());
}

// The road of a format read by a reader of bytes of ours on a library (`Read`): the row's check,
// then the reader on the file as it lies. A failure ends the decoder, as the library's.
template <DecodeResult (*Read)(const uint8_t*, size_t, const PixelTarget&)>
void MappedRoad(Decode& d, const Format& format) {
    if (!d.bound(format.check)) return;
    d.readDirect(ReadBy::Library, [](Decode& decode) {
        return ReadMapped(decode.fd, decode.size, [&](const uint8_t* bytes, size_t size) {
            return Read(bytes, size, decode.target);
        });
    });
}

} // namespace tl
