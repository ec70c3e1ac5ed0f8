// Feeds our side of the decoder what a child that a hostile file took over could send: any
// packet, read as each kind the program reads (the parent's Ready and Forked, a child's Bound,
// Short and Answer), and any bytes made fit for the report. Each parse either refuses the packet
// or gives fields within their bounds.
#include "engine/image_io/decoder/decoder_protocol.h"
#include "platform/core/report_text.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> packet(data, data + size);
    const uint32_t id = size >= 12 ? uint32_t(data[8] | data[9] << 8 | data[10] << 16 |
                                              uint32_t(data[11]) << 24)
                                   : 1;
    tl::PacketKind kind{};
    uint32_t peeked = 0;
    tl::PeekPacket(packet, kind, peeked);
    std::string notice;
    if (tl::ParseReady(packet, notice)) check(notice.size() <= tl::kMaxReasonBytes);
    int32_t pid = 0, error = 0;
    if (tl::ParseForked(packet, id, pid, error)) check((pid > 0) != (error != 0));
    tl::HeaderBound bound;
    if (tl::ParseBound(packet, id, bound))
        check(bound.width >= 0 && bound.height >= 0 && bound.bpp >= 0 &&
              bound.format.size() <= tl::kMaxExtensionBytes);
    uint64_t bytes = 0;
    tl::ParseShort(packet, id, bytes);
    tl::DecodeResult answer;
    if (tl::ParseAnswer(packet, id, answer))
        check(answer.reason.size() <= tl::kMaxReasonBytes &&
              answer.damage.size() <= tl::kMaxReasonBytes);
    uint32_t request = 0;
    std::string extension;
    if (tl::ParseRequest(packet, request, extension))
        check(extension.size() <= tl::kMaxExtensionBytes);
    // What reaches the report: valid UTF-8, no controls, no marks that turn the direction.
    const std::string text = tl::CleanReportText(
        std::string_view(reinterpret_cast<const char*>(data), size));
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        check(c >= 0x20 && c != 0x7F);
        if (c == 0xC2 && i + 1 < text.size())
            check(static_cast<unsigned char>(text[i + 1]) > 0x9F); // no C1 control
        if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80)
            check(text[i + 2] < char(0xAA) || text[i + 2] > char(0xAE));
    }
    return 0;
}
