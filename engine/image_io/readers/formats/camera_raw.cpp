// Camera raw files (DNG and the makers' own), read by FreeImage through LibRaw and developed as
// a raw viewer shows them: demosaiced, in the camera's white balance, sRGB, 8 bits, full size,
// upright as the file says it was held. Never the preview a file embeds. LibRaw's reading of the
// header alone (FreeImage's header-only load) bounds the picture before the gate; the makers'
// formats have no header of their own to read here.
#include "engine/image_io/readers/formats/formats.h"
#include "engine/image_io/readers/freeimage_read.h"

// GCC's OpenMP runtime, which LibRaw uses (its header comes only with -fopenmp under clang).
extern "C" {
void omp_set_dynamic(int);
void omp_set_num_threads(int);
}

namespace tl {

void CameraRawRoad(Decode& d, const Format& format) {
    // LibRaw develops with OpenMP, which would start a thread a processor core: the calling
    // thread's parallel regions get one thread, its own. Set for every file: the setting belongs
    // to the thread that reads. (The decoder program's environment says the same.)
    omp_set_dynamic(0);
    omp_set_num_threads(1);
    ByFreeImage(d, format);
}

} // namespace tl
