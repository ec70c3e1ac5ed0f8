/*
 * Turns the text kernel table into KernelDef values on demand. Each entry's values and parameters
 * are split at '|' into integers. The side of the square is taken from the count of values, and
 * the four parameters go to the divisor and the red, green and blue offsets.
 */
#include "engine/kernels.h"

#include "platform/core/numeric.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace tl {

namespace {

// One table entry: the values, row by row, and four parameters, both as '|'-separated text.
struct KernelText {
    std::string_view values; // row by row
    std::string_view params; // divisor, red, green and blue offsets
};

// 0-3 smooth, 4-5 sharpen, 6-7 emboss, 8-11 find edges (flat areas white), 12-13 diagonal
// differences around mid-grey.
constexpr KernelText kKernelTable[kKernelCount] = {
    {"1|1|1|1|1|1|1|1|1", "9|0|0|0"},
    {"1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1", "25|0|0|0"},
    {"0|1|0|1|3|1|0|1|0", "7|0|0|0"},
    {"1|3|1|3|9|3|1|3|1", "25|0|0|0"},
    {"-1|-1|-1|-1|15|-1|-1|-1|-1", "7|0|0|0"},
    {"0|-1|0|-1|5|-1|0|-1|0", "1|0|0|0"},
    {"-1|-1|0|-1|4|1|0|1|1", "4|0|0|0"},
    {"-1|-1|0|-1|2|1|0|1|1", "2|0|0|0"},
    {"-1|-1|-1|-1|8|-1|-1|-1|-1", "1|255|255|255"},
    {"-2|-2|-2|-2|16|-2|-2|-2|-2", "1|255|255|255"},
    {"0|-1|0|-1|4|-1|0|-1|0", "1|255|255|255"},
    {"0|-2|0|-2|8|-2|0|-2|0", "1|255|255|255"},
    {"0|0|0|0|1|0|0|0|-1", "1|128|128|128"},
    {"0|0|0|0|-1|0|0|0|1", "1|128|128|128"},
};

// One number per '|'-separated field, so "1|2" gives {1, 2}. `start <= size` also takes the field
// after the last '|'. A field from_chars cannot read, or an empty text, gives 0.
std::vector<int32_t> splitNumbers(std::string_view text) {
    std::vector<int32_t> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('|', start);
        if (end == std::string_view::npos) end = text.size();
        int32_t v = 0;
        std::from_chars(text.data() + start, text.data() + end, v);
        out.push_back(v);
        start = end + 1;
    }
    return out;
}

} // namespace

std::optional<KernelDef> GetKernel(int32_t number) {
    if (number < 0 || number >= kKernelCount) return std::nullopt;
    const KernelText& t = kKernelTable[number];
    const std::vector<int32_t> values = splitNumbers(t.values);
    const std::vector<int32_t> params = splitNumbers(t.params);

    // The side is the square root of the value count; for nine values, sqrt gives 3.0, and the −1
    // and +1 around the conversion give n = 3.
    const int32_t n = toInt32(std::sqrt(double(values.size())) - 1.0).value_or(0) + 1;
    KernelDef def;
    def.Kernel = IntMatrix(n, n, std::vector<int32_t>(size_t(n) * n));
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c) {
            const size_t i = size_t(r) * n + c;
            def.Kernel.values[i] = values[i];
        }
    // Each table entry carries exactly four parameters, so indices 0 to 3 always exist.
    def.Divisor = params[0];
    def.OffsetR = params[1];
    def.OffsetG = params[2];
    def.OffsetB = params[3];
    return def;
}

} // namespace tl
