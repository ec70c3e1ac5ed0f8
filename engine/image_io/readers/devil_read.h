#pragma once
// DevIL's side of the decode: it reads the file through the reader of the descriptor we were
// handed (every open it makes hands that out, whatever the name), picks its reader by the
// extension's name or by the content, its header is checked as that reader reads it before any
// pixel, and the picture it makes is brought to 8 bits a channel and handed on as a BMP made in
// memory, which FreeImage reads, so the depth reported is the one DevIL's BMP writer chose.
#include "engine/image_io/readers/file_decode.h"

#include <IL/il.h>
#include <cstdint>

namespace tl {

// While one lives, DevIL's opens hand out the file (from its start), so it reads neither a file
// swapped in since nor anything by a name; its reads are counted, and after many times the
// file's size the file reads as ended, so a reader walking in a circle stops.
class DevilInput {
public:
    explicit DevilInput(FileReader& file);
    ~DevilInput();
    DevilInput(const DevilInput&) = delete;
    DevilInput& operator=(const DevilInput&) = delete;
};

// The road of a name DevIL reads: DevIL picks its reader by the name, else by the content (a
// run-length BMP under a name it has no reader of is read as on the BMP road), and the file is
// bounded as that reader's format.
void ByDevil(Decode& d, const Format& format);
// Bounds the file as the format of DevIL's reader of `type` (IL_TYPE_UNKNOWN: the one DevIL
// picks by the extension, else by the content) and chooses DevIL to read it.
void PlanDevil(Decode& d, ILenum type);
// DevIL's reading of the file, as planned.
Picture ReadDevil(Decode& d);
// Bounds the file as DevIL's format `type` and reads it: for a second try after another reader.
Picture ReadWithDevil(Decode& d, ILenum type);

// Makes a new 8-bit image of `channels` channels of the first `channels` bytes of every `stride`
// bytes of the bound picture's data: what two of DevIL's readers leave behind a format that says
// otherwise. False where the picture does not hold that much.
bool KeepLeadingBytes(ILint channels, ILint stride);

} // namespace tl
