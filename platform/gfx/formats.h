#pragma once
// Pixel formats of the software device (numbered as Direct3D 9 numbers them) and the row
// converters every copy, lock and present goes through.

#include <cstddef>
#include <cstdint>

namespace gfx {

using Format = uint32_t;

constexpr Format kFormatUnknown = 0;
constexpr Format kFormatR8G8B8 = 20;  // only as a source layout for row conversion (no surfaces)
constexpr Format kFormatA8R8G8B8 = 21;
constexpr Format kFormatX8R8G8B8 = 22;
constexpr Format kFormatR5G6B5 = 23;
constexpr Format kFormatX1R5G5B5 = 24;
constexpr Format kFormatA1R5G5B5 = 25;
constexpr Format kFormatA4R4G4B4 = 26;
constexpr Format kFormatD16 = 80;

// Bytes per pixel of a format; 0 for a format the device does not know.
int BytesPerPixel(Format format);

// True for the colour formats a surface or texture can have (21 to 26).
bool IsColourFormat(Format format);

// Converts `count` pixels of `format` at `src` to 32-bit ARGB at `dst`. Formats without
// alpha give alpha 0xFF; 5- and 4-bit channels are widened by bit replication so that
// white stays 0xFF. D16 gives grey with alpha 0xFF.
void RowToArgb(Format format, const void* src, uint32_t* dst, size_t count);

// Converts `count` ARGB pixels to `format` (channels truncated to the format's bits; the
// unused bits of the X formats are stored as 1s).
void RowFromArgb(Format format, const uint32_t* src, void* dst, size_t count);

// One pixel either way, for code that works pixel by pixel.
uint32_t PixelToArgb(Format format, const void* src);
void PixelFromArgb(Format format, uint32_t argb, void* dst);

}  // namespace gfx
