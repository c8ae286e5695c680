/*
 * Converts pixels between the device's storage formats and 32-bit ARGB words, either one pixel or
 * one row at a time. PixelToArgb and PixelFromArgb handle each format by itself. The row functions
 * give the common formats their own loops, so the switch runs once per row. R8G8B8 and D16 fall to
 * the default case and go pixel by pixel through the one-pixel functions, stepping by
 * BytesPerPixel. Unknown formats give zero pixels when read and are left unwritten. Multi-byte
 * pixels move through memcpy in host byte order, so neither side needs alignment.
 */
#include "platform/gfx/formats.h"

#include <cstring>

namespace gfx {

// Any format not listed, kFormatUnknown included, gives 0. The row converters and
// SurfaceStore::Allocate take 0 to mean an unknown format.
int BytesPerPixel(Format format) {
    switch (format) {
    case kFormatA8R8G8B8:
    case kFormatX8R8G8B8: return 4;
    case kFormatR8G8B8: return 3;
    case kFormatR5G6B5:
    case kFormatX1R5G5B5:
    case kFormatA1R5G5B5:
    case kFormatA4R4G4B4:
    case kFormatD16: return 2;
    default: return 0;
    }
}

// Depends on the colour formats being numbered without gaps from A8R8G8B8 to A4R4G4B4, so R8G8B8
// (20) and D16 (80) are outside the range.
bool IsColourFormat(Format format) { return format >= kFormatA8R8G8B8 && format <= kFormatA4R4G4B4; }

namespace {

// These widen a 5-, 6- or 4-bit channel to 8 bits by repeating its top bits in the low bits, so a
// full channel becomes 0xFF. For example, Expand5(31) = 248|7 = 255, Expand5(16) = 128|4 = 132,
// Expand6(63) = 252|3 = 255 and Expand4(0xF) = 0xFF.
inline uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
inline uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }
inline uint32_t Expand4(uint32_t v) { return v * 0x11; }

// Two-byte loads and stores go through memcpy, so pixels at odd addresses are fine; the value is
// in host byte order.
inline uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

inline uint32_t From565(uint32_t p) {
    // Red is bits 15-11, green 10-5 and blue 4-0; alpha is fixed at 0xFF because the format has
    // none.
    return 0xFF000000u | Expand5(p >> 11) << 16 | Expand6((p >> 5) & 0x3F) << 8 | Expand5(p & 0x1F);
}

inline uint32_t From1555(uint32_t p, bool alpha) {
    // With alpha false (X1R5G5B5) the top bit is ignored and alpha is 0xFF. With alpha true the
    // top bit gives either 0xFF or 0.
    uint32_t a = alpha ? ((p & 0x8000) ? 0xFFu : 0u) : 0xFFu;
    return a << 24 | Expand5((p >> 10) & 0x1F) << 16 | Expand5((p >> 5) & 0x1F) << 8 | Expand5(p & 0x1F);
}

inline uint32_t From4444(uint32_t p) {
    return Expand4(p >> 12) << 24 | Expand4((p >> 8) & 0xF) << 16 | Expand4((p >> 4) & 0xF) << 8 | Expand4(p & 0xF);
}

inline uint16_t To565(uint32_t c) {
    // Keeps the top 5, 6 and 5 bits of red, green and blue and drops alpha. For example,
    // 0x00FF8040 gives 0xF800 | 0x0400 | 0x0008 = 0xFC08.
    return static_cast<uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
}

inline uint16_t To1555(uint32_t c, bool alpha) {
    // The stored alpha bit is the top bit of the ARGB alpha, so it is set for alpha 0x80 and
    // above. For X1R5G5B5 the bit is always stored as 1.
    uint32_t a = alpha ? ((c >> 31) & 1) : 1;
    return static_cast<uint16_t>(a << 15 | ((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F));
}

// Each channel keeps its top 4 bits, so 0xFF becomes 0xF, which From4444 widens back to 0xFF.
inline uint16_t To4444(uint32_t c) {
    return static_cast<uint16_t>(((c >> 16) & 0xF000) | ((c >> 12) & 0x0F00) | ((c >> 8) & 0x00F0) |
                                 ((c >> 4) & 0x000F));
}

}  // namespace

uint32_t PixelToArgb(Format format, const void* src) {
    const uint8_t* p = static_cast<const uint8_t*>(src);
    switch (format) {
    case kFormatA8R8G8B8: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case kFormatX8R8G8B8: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v | 0xFF000000u;
    }
    // The three bytes in memory are blue, green, red; alpha is 0xFF.
    case kFormatR8G8B8: return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    case kFormatR5G6B5: return From565(Load16(p));
    case kFormatX1R5G5B5: return From1555(Load16(p), false);
    case kFormatA1R5G5B5: return From1555(Load16(p), true);
    case kFormatA4R4G4B4: return From4444(Load16(p));
    case kFormatD16: {
        // Only the high byte of the 16-bit depth becomes the grey level.
        uint32_t g = Load16(p) >> 8;
        return 0xFF000000u | g << 16 | g << 8 | g;
    }
    default: return 0;
    }
}

void PixelFromArgb(Format format, uint32_t c, void* dst) {
    uint8_t* p = static_cast<uint8_t*>(dst);
    switch (format) {
    case kFormatA8R8G8B8: std::memcpy(p, &c, 4); break;
    case kFormatX8R8G8B8: {
        uint32_t v = c | 0xFF000000u;
        std::memcpy(p, &v, 4);
        break;
    }
    case kFormatR8G8B8:
        p[0] = uint8_t(c);
        p[1] = uint8_t(c >> 8);
        p[2] = uint8_t(c >> 16);
        break;
    case kFormatR5G6B5: Store16(p, To565(c)); break;
    case kFormatX1R5G5B5: Store16(p, To1555(c, false)); break;
    case kFormatA1R5G5B5: Store16(p, To1555(c, true)); break;
    case kFormatA4R4G4B4: Store16(p, To4444(c)); break;
    case kFormatD16: {
        // Grey level as depth, so a depth surface can be looked at like a picture.
        uint32_t g = ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3;
        // Multiplying by 257 spreads 0-255 over 0-65535, so the high byte that PixelToArgb reads
        // back is g again. For example, white gives 255 * 257 = 65535, which reads back as 255.
        Store16(p, static_cast<uint16_t>(g * 257));
        break;
    }
    default: break;
    }
}

void RowToArgb(Format format, const void* src, uint32_t* dst, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(src);
    switch (format) {
    // The stored layout already matches the ARGB word, so this is a straight copy.
    case kFormatA8R8G8B8: std::memcpy(dst, p, count * 4); return;
    case kFormatX8R8G8B8:
        for (size_t i = 0; i < count; ++i) {
            uint32_t v;
            std::memcpy(&v, p + i * 4, 4);
            dst[i] = v | 0xFF000000u;
        }
        return;
    case kFormatR5G6B5:
        for (size_t i = 0; i < count; ++i) dst[i] = From565(Load16(p + i * 2));
        return;
    case kFormatX1R5G5B5:
        for (size_t i = 0; i < count; ++i) dst[i] = From1555(Load16(p + i * 2), false);
        return;
    case kFormatA1R5G5B5:
        for (size_t i = 0; i < count; ++i) dst[i] = From1555(Load16(p + i * 2), true);
        return;
    case kFormatA4R4G4B4:
        for (size_t i = 0; i < count; ++i) dst[i] = From4444(Load16(p + i * 2));
        return;
    default: {
        int bpp = BytesPerPixel(format);
        // R8G8B8 and D16 reach this point and go pixel by pixel; a format with no known size fills
        // the destination with zero pixels.
        if (bpp == 0) {
            std::memset(dst, 0, count * 4);
            return;
        }
        for (size_t i = 0; i < count; ++i) dst[i] = PixelToArgb(format, p + i * bpp);
        return;
    }
    }
}

void RowFromArgb(Format format, const uint32_t* src, void* dst, size_t count) {
    uint8_t* p = static_cast<uint8_t*>(dst);
    switch (format) {
    case kFormatA8R8G8B8: std::memcpy(p, src, count * 4); return;
    case kFormatX8R8G8B8:
        for (size_t i = 0; i < count; ++i) {
            uint32_t v = src[i] | 0xFF000000u;
            std::memcpy(p + i * 4, &v, 4);
        }
        return;
    case kFormatR5G6B5:
        for (size_t i = 0; i < count; ++i) Store16(p + i * 2, To565(src[i]));
        return;
    case kFormatX1R5G5B5:
        for (size_t i = 0; i < count; ++i) Store16(p + i * 2, To1555(src[i], false));
        return;
    case kFormatA1R5G5B5:
        for (size_t i = 0; i < count; ++i) Store16(p + i * 2, To1555(src[i], true));
        return;
    case kFormatA4R4G4B4:
        for (size_t i = 0; i < count; ++i) Store16(p + i * 2, To4444(src[i]));
        return;
    default: {
        int bpp = BytesPerPixel(format);
        // A format with no known size leaves the destination untouched.
        if (bpp == 0) return;
        for (size_t i = 0; i < count; ++i) PixelFromArgb(format, src[i], p + i * bpp);
        return;
    }
    }
}

}  // namespace gfx
