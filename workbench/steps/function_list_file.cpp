/*
 * Turns the basket's steps into fixed 124-byte list records and back, and saves and loads those
 * files. RecordWriter appends blank-padded text fields and little-endian integers to a byte
 * vector, and RecordReader reads the same fields at fixed offsets within one record. Loading
 * checks the extension, reads a size-capped file and decodes every record, and only then replaces
 * the basket and shows the resulting chain. Any failure along that path gives the same
 * invalid-list message and leaves the basket as it was.
 */
#include "workbench/steps/function_list_file.h"

#include "platform/core/file_io.h"
#include "workbench/basket/image_extensions.h"
#include "workbench/catalogue/function_id.h"
#include "workbench/list_records.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>

namespace tl {

namespace {

// The width of each of the three text fields: the name, IdText and Pattern.
constexpr std::size_t kTextBytes = 30;
// The most bytes read from a list: kMaxRows whole records plus one byte short of another.
constexpr std::size_t kMaxFunctionListBytes =
    std::size_t(StepTable::kMaxRows) * kFunctionListRecordBytes + kFunctionListRecordBytes - 1;

// Field offsets within a record.
constexpr std::size_t kName = 0, kIdText = 30, kP1 = 60, kP4 = 72, kP6 = 80, kP7 = 82, kP8 = 112,
                      kP9 = 116;

// Every refusal in LoadFunctionList returns this one message.
UserMessage invalidList() {
    return {"This is  not a valid Function List!", "Invalid Functions List", MessageIcon::Critical};
}

class RecordWriter {
public:
    explicit RecordWriter(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    void text(std::string_view s) {
        // Longer text is cut at 30 bytes; a 5-byte name becomes its 5 bytes followed by 25 blanks.
        const std::size_t n = std::min(s.size(), kTextBytes);
        bytes_.insert(bytes_.end(), s.begin(), s.begin() + std::ptrdiff_t(n));
        bytes_.insert(bytes_.end(), kTextBytes - n, uint8_t(' '));
    }
    void u32(uint32_t v) {
        // Low byte first.
        for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
    }
    void u16(uint16_t v) {
        bytes_.push_back(uint8_t(v));
        bytes_.push_back(uint8_t(v >> 8));
    }

private:
    std::vector<uint8_t>& bytes_;
};

class RecordReader {
public:
    explicit RecordReader(const uint8_t* record) : r_(record) {}
    // ListRecordText stops at a zero byte and drops the blanks at both ends.
    std::string text(std::size_t at) const { return ListRecordText(r_ + at, kTextBytes); }
    uint32_t u32(std::size_t at) const {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(r_[at + std::size_t(i)]) << (8 * i);
        return v;
    }
    // bit_cast keeps the bits, so the bytes FF FF FF FF read as -1.
    int32_t i32(std::size_t at) const { return std::bit_cast<int32_t>(u32(at)); }
    int16_t i16(std::size_t at) const {
        // The two bytes combine low byte first, and the result is then reinterpreted as signed.
        return std::bit_cast<int16_t>(uint16_t(r_[at] | r_[at + 1] << 8));
    }
    // The four bytes are reinterpreted as a float, which may be infinite or NaN and is checked by
    // the caller.
    float single(std::size_t at) const { return std::bit_cast<float>(u32(at)); }

private:
    const uint8_t* r_;
};

// A FunctionId in decimal digits (leading zeros allowed); none for anything else.
std::optional<int32_t> functionIdOf(const std::string& digits) {
    if (digits.empty()) return std::nullopt;
    int32_t id = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        id = id * 10 + (c - '0');
        // Checking after each digit keeps id from overflowing: "123" stops at 123 when
        // isFunctionId rejects it, and leading zeros keep id at 0.
        if (!catalogue::isFunctionId(id)) return std::nullopt;
    }
    return id;
}

} // namespace

std::vector<uint8_t> EncodeFunctionList(const std::vector<FunctionStep>& steps) {
    std::vector<uint8_t> bytes;
    // Each step takes exactly kFunctionListRecordBytes.
    bytes.reserve(steps.size() * kFunctionListRecordBytes);
    RecordWriter w(bytes);
    uint32_t index = 0;
    for (const FunctionStep& step : steps) {
        w.text(step.name);
        w.text(std::to_string(step.FunctionId));
        // The fields are written in record order; Params and Colours go out as their raw 32-bit
        // patterns.
        for (const int32_t p : step.Params) w.u32(std::bit_cast<uint32_t>(p));
        for (const int32_t c : step.Colours) w.u32(std::bit_cast<uint32_t>(c));
        // True is written as 0xFFFF (-1) and false as 0; reading takes any nonzero value as true.
        w.u16(step.OptionFlag ? 0xFFFF : 0);
        w.text(step.Pattern);
        // The pick point goes out as the float's bit pattern.
        w.u32(std::bit_cast<uint32_t>(step.PickPixelX));
        w.u32(std::bit_cast<uint32_t>(step.PickPixelY));
        // Numbered from 1; DecodeFunctionList never reads it.
        w.u32(++index);
    }
    return bytes;
}

std::optional<std::vector<FunctionStep>> DecodeFunctionList(const std::vector<uint8_t>& bytes) {
    // The count rounds length / 124 half to even, so a trailing partial record may count as one
    // more.
    const std::size_t records = ListRecordCount(bytes.size(), kFunctionListRecordBytes);
    if (records > std::size_t(StepTable::kMaxRows)) return std::nullopt;
    std::vector<FunctionStep> steps;
    steps.reserve(records);
    std::vector<uint8_t> record;
    for (std::size_t i = 0; i < records; ++i) {
        // Copies record i into the buffer, zero-filled past the end of the file.
        ListRecord(bytes, i, kFunctionListRecordBytes, record);
        const RecordReader r(record.data());
        const auto id = functionIdOf(r.text(kIdText));
        const float x = r.single(kP8), y = r.single(kP9);
        // One bad record rejects the whole list.
        if (!id || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
        steps.push_back(FunctionStep{
            .name = r.text(kName),
            .FunctionId = *id,
            .Params = {r.i32(kP1), r.i32(kP1 + 4), r.i32(kP1 + 8)},
            .Colours = {r.i32(kP4), r.i32(kP4 + 4)},
            .OptionFlag = r.i16(kP6) != 0,
            .Pattern = r.text(kP7),
            .PickPixelX = x,
            .PickPixelY = y,
        });
    }
    return steps;
}

std::optional<UserMessage> SaveFunctionList(const FunctionBasket& basket, const std::string& path) {
    // An empty basket writes nothing and reports nothing.
    if (basket.Empty()) return std::nullopt;
    // replaceFile gets the full encoding; a failure's reason is put into the message.
    const WriteResult written = replaceFile(path, EncodeFunctionList(basket.Steps()));
    if (written.written()) return std::nullopt;
    return UserMessage{"The Function List could not be saved: " + written.reason,
                       "Function List Not Saved", MessageIcon::Critical};
}

FunctionListLoad LoadFunctionList(WorkbenchState& state, FunctionBasket& basket,
                                  const std::string& path, const StepHooks& hooks) {
    // The extension is checked before any read.
    if (LowerExtension(path) != kFunctionListExtension) return {invalidList()};
    const ReadResult read = readRegularFile(path, kMaxFunctionListBytes);
    // A missing file gives no bytes, hence zero records and an empty list.
    if (!read.ok && !read.missing) return {invalidList()};
    // The whole file is read and checked before the basket changes.
    auto steps = DecodeFunctionList(read.bytes);
    if (!steps) return {invalidList()};
    // Replace can still refuse an overlong list; the basket is unchanged then.
    const auto followUp = basket.Replace(std::move(*steps));
    if (!followUp) return {invalidList()};
    // An empty list only carries out the follow-up: ShowUnprocessed when entries were cleared,
    // Nothing otherwise.
    if (basket.Empty()) return {std::nullopt, CarryOut(*followUp, state, basket, hooks)};
    return {std::nullopt, ShowChainResult(state, basket, hooks)};
}

} // namespace tl
