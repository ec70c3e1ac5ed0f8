/*
 * Process-wide recycling of pixel buffers, and the bordered PixelArray built on it. Each array's
 * deleter records its buffer's byte size and hands the buffer to the pool, which keeps it for a
 * later allocation of exactly that size. The pool drops its oldest buffers to stay within its
 * limits. A thread, started on first use, applies delayed limits when they fall due. The file also
 * has helpers that turn arrays into bitmap records and write the two-pixel border in a single
 * pass.
 */
#include "engine/pixel_array.h"

#include "platform/core/huge_pages.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace tl {
namespace {

// Released buffers kept for reuse, matched by exact size.
class BufferPool {
public:
    // Linear search for a buffer of exactly `size`; nullptr when none is held.
    uint8_t* take(size_t size) {
        std::lock_guard lock(mutex_);
        for (size_t i = 0; i < free_.size(); ++i)
            if (free_[i].size == size) {
                uint8_t* p = free_[i].ptr;
                held_ -= size;
                free_.erase(free_.begin() + ptrdiff_t(i));
                return p;
            }
        return nullptr;
    }
    // A buffer is kept only when it alone fits the byte limit. Room is made first: with limits of
    // 256 MiB in 8 buffers, giving 40 MiB trims to 216 MiB in 7 buffers, so the pool stays within
    // both limits after the push.
    void give(uint8_t* p, size_t size) {
        std::lock_guard lock(mutex_);
        if (size <= limits_.bytes && limits_.buffers > 0) {
            trim(limits_.bytes - size, limits_.buffers - 1);
            free_.push_back({p, size});
            held_ += size;
            return;
        }
        ::operator delete[](p);
    }
    // While a relaxation is pending, the limits reported are the ones it will bring.
    PixelPoolLimits limits() {
        std::lock_guard lock(mutex_);
        return relaxTo_.value_or(limits_);
    }
    // Cancels any pending relaxation and its callback, and trims to the new limits at once.
    void setLimits(PixelPoolLimits limits) {
        std::lock_guard lock(mutex_);
        relaxTo_.reset();
        whenRelaxed_ = nullptr;
        limits_ = limits;
        trim(limits.bytes, limits.buffers);
    }
    void relaxLimits(PixelPoolLimits limits, std::chrono::milliseconds after,
                     std::function<void()> whenDue) {
        std::lock_guard lock(mutex_);
        relaxTo_ = limits;
        whenRelaxed_ = std::move(whenDue);
        relaxAt_ = std::chrono::steady_clock::now() + after;
        // The relaxing thread starts on the first call; the notify makes it recheck the new due
        // time.
        if (!relaxer_.joinable()) relaxer_ = std::thread([this] { relaxWhenDue(); });
        due_.notify_all();
    }
    size_t held() {
        std::lock_guard lock(mutex_);
        return held_;
    }

private:
    // The pool's own thread: sleeps until relaxed limits fall due, applies them and does what
    // else was asked for then (outside the lock, as that may give buffers back), sleeps again.
    [[noreturn]] void relaxWhenDue() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!relaxTo_) {
                due_.wait(lock);
            } else if (std::chrono::steady_clock::now() >= relaxAt_) {
                limits_ = *relaxTo_;
                relaxTo_.reset();
                trim(limits_.bytes, limits_.buffers);
                // The exchange runs the callback once. A relaxLimits call made while it runs, with
                // the lock released, sets a fresh one that is not lost.
                if (std::function<void()> then = std::exchange(whenRelaxed_, nullptr)) {
                    lock.unlock();
                    then();
                    lock.lock();
                }
            } else {
                // Also wakes early when relaxLimits moves the due time, since that call notifies.
                due_.wait_until(lock, relaxAt_);
            }
        }
    }

    // The oldest buffers go until at most `bytes` are held in at most `buffers`.
    void trim(size_t bytes, size_t buffers) {
        // give() appends, so the front is the oldest buffer held.
        while (!free_.empty() && (held_ > bytes || free_.size() > buffers)) {
            held_ -= free_.front().size;
            ::operator delete[](free_.front().ptr);
            free_.erase(free_.begin());
        }
    }

    struct Block {
        uint8_t* ptr;
        size_t size;
    };
    std::mutex mutex_;
    std::vector<Block> free_;
    size_t held_ = 0;
    PixelPoolLimits limits_{size_t(256) << 20, 8};
    std::optional<PixelPoolLimits> relaxTo_;
    std::function<void()> whenRelaxed_;
    std::chrono::steady_clock::time_point relaxAt_;
    std::condition_variable due_;
    std::thread relaxer_; // never joined: the pool lives as long as the process
};

// Storage whose value is never destroyed.
template <class T> union Immortal {
    // A union member's destructor is not run, so the pool outlives every static array.
    T value;
    Immortal() : value() {}
    ~Immortal() {}
};

// Never destroyed: a pixel array in static storage may hand its buffer back after every other
// static object is gone. The buffers it still holds at exit go back to the system with the process.
BufferPool& pool() {
    static Immortal<BufferPool> p;
    return p.value;
}

} // namespace

void PixelPoolDeleter::operator()(uint8_t* p) const {
    if (p) pool().give(p, size);
}

PixelPoolLimits pixelPoolLimits() {
    return pool().limits();
}

void setPixelPoolLimits(PixelPoolLimits limits) {
    pool().setLimits(limits);
}

void relaxPixelPoolLimits(PixelPoolLimits limits, std::chrono::milliseconds after,
                          std::function<void()> whenDue) {
    pool().relaxLimits(limits, after, std::move(whenDue));
}

size_t pixelPoolHeldBytes() {
    return pool().held();
}

// Negative sizes count as 0 and throw nothing; -5 × 10 gives a border-only array of 224 bytes
// (stride 16, 14 rows). fits() runs before any field changes. Only freshly allocated memory is
// given the huge-page advice.
void PixelArray::allocate(int32_t width, int32_t height, bool zero) {
    if (!fits(std::max(width, 0), std::max(height, 0)))
        throw std::length_error("picture size out of range");
    width_ = width < 0 ? 0 : width;
    height_ = height < 0 ? 0 : height;
    const size_t size = byteSize();
    uint8_t* p = pool().take(size);
    if (!p) {
        p = static_cast<uint8_t*>(::operator new[](size));
        AdviseHugePages(p, size);
    }
    if (zero) std::memset(p, 0, size);
    // The deleter carries the size, so the pool files the buffer by exact size.
    data_ = std::unique_ptr<uint8_t[], PixelPoolDeleter>(p, PixelPoolDeleter{size});
}

PixelArray::PixelArray(int32_t width, int32_t height) {
    allocate(width, height, true);
}

PixelArray PixelArray::unfilled(int32_t width, int32_t height) {
    PixelArray px;
    px.allocate(width, height, false);
    return px;
}

PixelArray::PixelArray(const PixelArray& other) : width_(other.width_), height_(other.height_) {
    if (other.data_) {
        allocate(other.width_, other.height_, false);
        std::memcpy(data_.get(), other.data_.get(), byteSize());
    }
}

PixelArray& PixelArray::operator=(const PixelArray& other) {
    if (this == &other) return *this;
    if (!other.data_) {
        data_.reset();
        width_ = height_ = 0;
        return *this;
    }
    // Storage is reused when the byte size matches, even for other dimensions: 10 × 20 and 20 × 10
    // both take 1344 bytes.
    if (!data_ || byteSize() != other.byteSize()) allocate(other.width_, other.height_, false);
    width_ = other.width_;
    height_ = other.height_;
    std::memcpy(data_.get(), other.data_.get(), byteSize());
    return *this;
}

PixelArray::PixelArray(PixelArray&& other) noexcept
    : width_(other.width_), height_(other.height_), data_(std::move(other.data_)) {
    other.width_ = other.height_ = 0;
}

PixelArray& PixelArray::operator=(PixelArray&& other) noexcept {
    if (this != &other) {
        data_ = std::move(other.data_);
        width_ = other.width_;
        height_ = other.height_;
        other.width_ = other.height_ = 0;
    }
    return *this;
}

PixelArray::~PixelArray() = default;

bool operator==(const PixelArray& a, const PixelArray& b) {
    // A null array equals only a null one. The comparison covers the border bytes too.
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a.width_ == b.width_ && a.height_ == b.height_ &&
           std::memcmp(a.data(), b.data(), a.byteSize()) == 0;
}

void InitBitsHeader(BITMAPBITS& rec, int32_t width, int32_t height) {
    rec.width = width > 0 ? width : 0;
    rec.height = height > 0 ? height : 0;
    rec.Bits.assign(size_t(rec.width) * size_t(rec.height) * 4, 0);
    rec.Header = BITMAPINFOHEADER{};
    rec.Header.biWidth = width;
    // A negative height marks the rows top-down; the pixel size itself is clamped at 0.
    rec.Header.biHeight = -height;
}

bool BitsToDIB(BITMAPBITS& rec, const PixelArray& px, int32_t width, int32_t height) {
    // Computed in 64 bits so a side near INT32_MAX is refused rather than wrapped; W = 100 and H =
    // 50 give 104 × −54.
    const int64_t bitmapWidth = int64_t(width) + 4, bitmapHeight = int64_t(height) + 4;
    if (bitmapWidth > INT32_MAX || bitmapHeight > INT32_MAX) return false;
    rec.Header = BITMAPINFOHEADER{};
    rec.Header.biWidth = int32_t(bitmapWidth);
    rec.Header.biHeight = int32_t(-bitmapHeight);
    if (px.isNull()) {
        rec.width = rec.height = 0;
        rec.Bits.clear();
        return true;
    }
    rec.width = px.width() + 4;
    rec.height = px.height() + 4;
    rec.Bits.assign(px.data(), px.data() + px.byteSize());
    return true;
}

void copyRowsIntoBordered(const uint8_t* rows, int32_t width, int32_t height, PixelArray& dst) {
    // Clipped to the smaller picture on each side. The source rows keep their own width × 4
    // stride, and pixel(0, y) skips the left border.
    const int32_t w = std::min(width, dst.width()), h = std::min(height, dst.height());
    if (w <= 0 || h <= 0) return;
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(dst.pixel(0, y), rows + size_t(y) * size_t(width) * 4, size_t(w) * 4);
}

namespace {

// Zeroes the border of an array row by row, in address order, handing `area` each row's
// picture area on the way, so one pass writes every byte of the array once.
template <class Area> void walkBordered(PixelArray& px, Area&& area) {
    // Two border rows at the top, then for each row 8 bytes (two pixels) left and right. For W = 3
    // that is 8 + 12 + 8 = 28 bytes, the stride.
    uint8_t* p = px.data();
    const size_t stride = size_t(px.stride()), row = size_t(px.width()) * 4;
    std::memset(p, 0, 2 * stride);
    p += 2 * stride;
    for (int32_t y = 0; y < px.height(); ++y, p += stride) {
        std::memset(p, 0, 8);
        area(p + 8, y, row);
        std::memset(p + 8 + row, 0, 8);
    }
    std::memset(p, 0, 2 * stride);
}

} // namespace

void clearBorder(PixelArray& px) {
    // An area step that writes nothing clears the border alone.
    if (!px.isNull()) walkBordered(px, [](uint8_t*, int32_t, size_t) {});
}

PixelArray borderedFromRows(const uint8_t* rows, int32_t width, int32_t height) {
    // Unfilled storage suffices, since the walk writes each byte once. The source rows are packed
    // W × 4 bytes apart.
    PixelArray px = PixelArray::unfilled(width, height);
    walkBordered(px, [rows](uint8_t* area, int32_t y, size_t row) {
        std::memcpy(area, rows + size_t(y) * row, row);
    });
    return px;
}

} // namespace tl
