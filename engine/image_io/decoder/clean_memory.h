#pragma once
// Clean memory for the decoder program. A library that reads memory its picture never wrote (a
// cut file's missing end, a buffer it forgot to fill, a few bytes past its buffer) must find
// zeros there, never bytes an earlier load left behind, so that no picture can show another and a
// file gives the same pixels whatever came before it.
//
// Linked into the decoder, clean_memory.cpp takes the place of the C library's allocator
// functions: every block is handed out cleared (a block of kCleanSlackFrom bytes or more with
// kCleanSlack cleared bytes beyond what was asked, for the buffers libraries read a little past),
// and cleared again when it is freed, so freed memory that a later block or an over-read meets
// holds nothing of the picture. Large blocks are mapped afresh from the system and given back
// whole, so they come cleared by the kernel and cost no clearing of ours. Not built under
// AddressSanitizer, which owns the allocator there.
#include <cstddef>

namespace tl {

// Cleared bytes that follow every block of kCleanSlackFrom bytes or more, for libraries that read
// a little past their buffers. Smaller blocks, most of them the libraries' own bookkeeping, go
// without, which keeps a decoder's start as quick as before.
constexpr size_t kCleanSlack = 512;
constexpr size_t kCleanSlackFrom = 256;

// Blocks of this size or more are mapped from the system on their own.
constexpr size_t kCleanMappedFrom = size_t(1) << 20;

// Clears the stack below the caller's frame, as deep as a decode reaches, so a library that
// reads a local variable it never set finds zeros, not an earlier load's. Called between loads.
void ClearStackBelowHere();

// Whether this process's allocator is the clearing one (false in a sanitized build).
bool CleanMemoryInstalled();

} // namespace tl
