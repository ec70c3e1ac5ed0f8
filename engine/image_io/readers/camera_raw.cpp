#include "engine/image_io/readers/camera_raw.h"

// GCC's OpenMP runtime, which LibRaw uses (its header comes only with -fopenmp under clang).
extern "C" {
void omp_set_dynamic(int);
void omp_set_num_threads(int);
}

namespace tl {

void DevelopOnThisThread() {
    // The calling thread's parallel regions (LibRaw's run on it) get one thread: no team is
    // started. Set before every read: the setting belongs to the thread that reads.
    omp_set_dynamic(0);
    omp_set_num_threads(1);
}

} // namespace tl
