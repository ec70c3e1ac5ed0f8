// Feeds the HEIF and AVIF reader malformed and cut files: whatever the file holds, every byte of
// the picture's storage is written (picture_read_fuzz.h).
#include "engine/image_io/readers/heif_read.h"
#include "picture_read_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz::checkReader(tl::ReadHeif, data, size);
}
