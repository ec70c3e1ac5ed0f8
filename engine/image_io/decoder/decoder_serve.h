#pragma once
// The decoder program's life, for the real decoder and the tests' decoders alike. It starts as
// the decoder parent: the libraries are loaded, the sandbox is entered, and from then on it only
// forks a child for each file the program asks for. The child sets up its descriptors, narrows
// the sandbox further, serves that one file and ends, so nothing a file does (its bytes, code it
// makes a library run, the memory it changes) outlives its own load.
#include "engine/image_io/decoder/decoder_protocol.h"
#include "engine/image_io/readers/reader_contract.h"

#include <cstdint>
#include <string>

namespace tl {

// What a child does once set up: serve one file (ReceiveFileRequest, ReportBound, the answer)
// and end. Returning ends the child too.
using ChildWork = void (*)();

// Enters the sandbox (unless told not to), says Ready on the control socket and forks a child
// running `work` for every Fork request until the program closes the socket.
[[noreturn]] void ServeAsDecoderParent(ChildWork work, bool sandbox = true);

// In a child: the one request, once it has come (the file's descriptor is kChildFileFd). False
// when the program dropped the child instead, or sent something else.
struct FileRequest {
    uint32_t id = 0;
    std::string extension;
};
bool ReceiveFileRequest(FileRequest& request);

// In a child whose allocations are watched (allocation_watch.h): tells the program at once that
// a request for memory was refused, in a packet laid out in place (nothing may allocate there).
void SayMemoryRefused(size_t bytes);

// In a child: tells the program what the file's header says, then waits for its word: true to
// go on (the budget set), false when anything else came.
bool ReportBound(const FileRequest& request, const HeaderBound& bound);

// In a child: the answer, and the end.
[[noreturn]] void AnswerAndEnd(const FileRequest& request, const DecodeResult& result);

// In a child: decodes the requested file into the shared block (its header's bound reported
// between the header checks and the pixels), answers and ends.
[[noreturn]] void DecodeAndAnswer(const FileRequest& request);

} // namespace tl
