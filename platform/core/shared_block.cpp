#include "platform/core/shared_block.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tl {

namespace {

// Growth comes in whole mebibytes, so pictures of nearly the same size share one block.
constexpr size_t kGrain = size_t(1) << 20;

size_t fileSize(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < 0) return 0;
    return size_t(st.st_size);
}

// The size rounded up to whole grains (kMaxSize is one, so a size within it stays within it).
size_t grains(size_t size) {
    return (size + kGrain - 1) / kGrain * kGrain;
}

} // namespace

SharedBlock::~SharedBlock() {
    unmap();
    if (fd_ >= 0) close(fd_);
}

SharedBlock::SharedBlock(SharedBlock&& other) noexcept
    : fd_(other.fd_), data_(other.data_), mapped_(other.mapped_) {
    other.fd_ = -1;
    other.data_ = nullptr;
    other.mapped_ = 0;
}

SharedBlock& SharedBlock::operator=(SharedBlock&& other) noexcept {
    if (this != &other) {
        unmap();
        if (fd_ >= 0) close(fd_);
        fd_ = other.fd_;
        data_ = other.data_;
        mapped_ = other.mapped_;
        other.fd_ = -1;
        other.data_ = nullptr;
        other.mapped_ = 0;
    }
    return *this;
}

bool SharedBlock::create(std::string& reason) {
    const int fd = memfd_create("tessaloom-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        reason = std::string("could not make shared memory: ") + std::strerror(errno);
        return false;
    }
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        reason = std::string("could not seal shared memory: ") + std::strerror(errno);
        close(fd);
        return false;
    }
    *this = SharedBlock();
    fd_ = fd;
    return true;
}

bool SharedBlock::adopt(int fd) {
    if (fd < 0) return false;
    *this = SharedBlock();
    fd_ = fd;
    return true;
}

void SharedBlock::unmap() {
    if (data_) munmap(data_, mapped_);
    data_ = nullptr;
    mapped_ = 0;
}

// Every page of a mapping is entered at once: a side that maps the block is about to go through
// all of it, and entering pages one fault at a time costs several times as much (a decoder
// process maps the block anew for every file).
uint8_t* SharedBlock::map(size_t size, int protection) {
    const size_t had = data_ ? mapped_ : 0;
    void* m = data_ ? mremap(data_, mapped_, size, MREMAP_MAYMOVE)
                    : mmap(nullptr, size, protection, MAP_SHARED | MAP_POPULATE, fd_, 0);
    if (m == MAP_FAILED) {
        unmap();
        return nullptr;
    }
    data_ = static_cast<uint8_t*>(m);
    mapped_ = size;
    if (had > 0 && size > had) // grown: the new part entered too, where the kernel can
        madvise(data_ + had, size - had,
                protection & PROT_WRITE ? MADV_POPULATE_WRITE : MADV_POPULATE_READ);
    return data_;
}

// Each side maps what its content needs, never the whole block as it finds it: a block that
// the other side grew far beyond any content costs neither side address space.
uint8_t* SharedBlock::writable(size_t size) {
    if (fd_ < 0 || size == 0 || size > kMaxSize) return nullptr;
    if (size <= mapped_) return data_;
    const size_t want = grains(size);
    if (fileSize(fd_) < want && ftruncate(fd_, off_t(want)) != 0) return nullptr;
    return map(want, PROT_READ | PROT_WRITE);
}

const uint8_t* SharedBlock::readable(size_t size) {
    if (fd_ < 0 || size == 0 || size > kMaxSize) return nullptr;
    if (size <= mapped_) return data_;
    // Sealed against shrinking: what fstat shows now stays there while we read.
    const size_t have = fileSize(fd_);
    if (have < size) return nullptr;
    return map(std::min(grains(size), have), PROT_READ);
}

size_t SharedBlock::size() const {
    return fd_ < 0 ? 0 : fileSize(fd_);
}

} // namespace tl
