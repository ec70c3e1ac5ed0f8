// DevIL 1.7.8 leaks the palettes of a Quake II texture's smaller mip levels however the image is
// deleted (2304 bytes a load). The loader tests decode such files in this process too, so leaks
// of DevIL's own allocations are not reported; the images we make are deleted on every path by
// DevilImage.
extern "C" const char* __lsan_default_suppressions() {
    // x265, under libheif's HEVC encoder that the HEIF tests write their files with, keeps
    // blocks of its own for the process's life.
    return "leak:libIL.so\n"
           "leak:libx265.so\n";
}
