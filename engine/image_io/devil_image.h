#pragma once
// DevIL's start-up (once for the program's life) and an owning handle of one DevIL image, bound
// while it lives and deleted on every path.
#include <IL/il.h>
#include <mutex>

namespace tl {

void InitDevil();

// DevIL keeps one current picture, one reader and one writer for the whole process: whatever uses
// it (a decode in this process, a save) holds this while it does.
std::mutex& DevilInUse();

class DevilImage {
public:
    DevilImage() {
        ilGenImages(1, &name_);
        ilBindImage(name_);
    }
    ~DevilImage() { ilDeleteImages(1, &name_); }
    DevilImage(const DevilImage&) = delete;
    DevilImage& operator=(const DevilImage&) = delete;

private:
    ILuint name_ = 0;
};

} // namespace tl
