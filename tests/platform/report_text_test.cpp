// Outside text made fit for the report: valid UTF-8, no controls, no marks that turn the text's
// direction; everything else kept as it was.
#include "platform/core/report_text.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

// Each case feeds CleanReportText one kind of input, named by its first field. A control byte
// becomes one space, direction marks vanish, and each byte that cannot begin or finish a valid
// sequence becomes one three-byte replacement, so a two-byte cut-off tail gives two of them.
TEST(ReportText, KeepsTextAndMendsWhatCouldHarmItsReader) {
    const struct {
        const char* name;
        // Using std::string lets the C0 case carry its zero byte, which is built with an explicit
        // length of 14.
        std::string in, out;
    } cases[] = {
        {"plain", "Premature end of JPEG file", "Premature end of JPEG file"},
        {"letters of other scripts", "Fichier tronqu\xC3\xA9 \xE2\x80\x94 \xE6\x97\xA5\xF0\x9F\x98\x80",
         "Fichier tronqu\xC3\xA9 \xE2\x80\x94 \xE6\x97\xA5\xF0\x9F\x98\x80"},
        {"C0 controls and DEL", std::string("a\x1b[2Jb\x07\tc\nd\x7F\0e", 14), "a [2Jb  c d  e"},
        {"C1 controls", "a\xC2\x9B" "31mb\xC2\x85" "c\xC2\x80\xC2\x9F", "a 31mb c  "},
        {"direction marks", "a\xE2\x80\xAEgpj.exe\xE2\x80\xAC\xE2\x81\xA6x\xE2\x81\xA9\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C",
         "agpj.exex"},
        {"a lone byte past ASCII", "a\xFFz", "a\xEF\xBF\xBDz"},
        {"a sequence cut short", "a\xE2\x80", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"an overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"an overlong three-byte form", "\xE0\x80\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"the highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CleanReportText(c.in), c.out) << c.name;
}

} // namespace
} // namespace tl
