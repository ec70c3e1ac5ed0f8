#pragma once
// DevIL's start-up (once for the program's life) and an owning handle of one DevIL image, bound
// while it lives and deleted on every path.
#include <IL/il.h>

namespace tl {

void InitDevil();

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
