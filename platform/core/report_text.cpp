#include "platform/core/report_text.h"

#include <cstdint>

namespace tl {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// The code point of the well-formed UTF-8 sequence at text[at] and its length; 0 bytes when the
// bytes there are no such sequence (overlong forms, surrogates and values past U+10FFFF
// included).
struct CodePoint {
    uint32_t value = 0;
    size_t bytes = 0;
};

CodePoint decode(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[at + i]); };
    const uint8_t lead = byte(0);
    size_t length = 0;
    uint32_t value = 0, least = 0;
    if (lead < 0x80) return {lead, 1};
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return {};
    }
    if (text.size() - at < length) return {};
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {};
        value = value << 6 | (byte(i) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
    return {value, length};
}

bool isControl(uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Marks and embeddings that reorder the text around them: LRM, RLM, ALM, the embeddings and
// overrides, the isolates.
bool turnsDirection(uint32_t c) {
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

} // namespace

std::string CleanReportText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const CodePoint c = decode(text, at);
        if (c.bytes == 0) {
            out += kReplacement;
            ++at;
            continue;
        }
        if (isControl(c.value))
            out += ' ';
        else if (!turnsDirection(c.value))
            out.append(text.substr(at, c.bytes));
        at += c.bytes;
    }
    return out;
}

} // namespace tl
