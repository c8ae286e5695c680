#pragma once
#include <cstddef>
#include <cstdint>

// LZRW3-A block coding. A block starts with four flag bytes (byte 0: 0 compressed,
// 1 copied verbatim), then groups of a 16-bit control word and up to 16 items.

constexpr int kCompressAction = 1;
constexpr int kDecompressAction = 2;

// The work area holds the 4096-entry position table.
constexpr size_t kCompressWorkAreaSize = 16400;

// Room compression needs beyond the input: one group of 16 copy items and the next
// reserved control word can follow the last size check.
constexpr size_t kCompressOverrun = 34;

// Runs `action` (kCompressAction or kDecompressAction) on sourceLength bytes of source
// into destination, which holds destinationSize bytes: at least sourceLength + 34 for
// compression, the decoded size for decompression. workArea holds kCompressWorkAreaSize
// bytes. On success producedLength is the number of bytes written and the result is
// true. A damaged stream, a copy that would run past destinationSize or a destination
// too small gives false (producedLength then says how far decoding got); any other
// action does nothing and gives false.
bool CompressBlock(int action, void* workArea, const uint8_t* source, size_t sourceLength, uint8_t* destination,
                   size_t destinationSize, size_t& producedLength);

// The most bytes a compressed block of storedSize bytes can decode to: every item a
// copy of 18 bytes, two bytes each, after a control word per 16 items.
size_t Lzrw3aDecodedLimit(size_t storedSize);
