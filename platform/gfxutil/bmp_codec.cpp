/*
 * Reads BMP files into a Picture of 32-bit ARGB pixels and writes a Picture back out as a 24- or
 * 32-bit BMP. DecodeBmp checks the 14-byte file header, reads either the 12-byte core header or a
 * header of 40 bytes or more, then sets up channel masks or a palette before converting the pixel
 * rows. Run-length files go through DecodeRle, which writes straight into the Picture. Rows stored
 * bottom-up are flipped so that row 0 of the Picture is the top row, and EncodeBmp writes its rows
 * bottom-up.
 */
#include <cstring>

#include "platform/bytes.h"
#include "platform/gfxutil/image_codecs.h"

namespace gfxutil {
namespace {

// Compression codes read from header offset 16; any other code is rejected. kAlphaBitfields
// carries a fourth mask for alpha.
enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6 };

// One channel described by a bit mask, widened to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    void Set(uint32_t m) {
        mask = m;
        shift = 0;
        bits = 0;
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
    }
    uint32_t Get(uint32_t v) const {
        if (!bits) return 0;
        uint32_t x = (v & mask) >> shift;
        // Wider channels keep their top 8 bits.
        if (bits >= 8) return x >> (bits - 8);
        // Replicate the top bits so that full scale maps to 255.
        uint32_t r = 0;
        for (int have = 0; have < 8; have += bits) r = (r << bits) | x;
        // Five bits of 31 replicate to 1023 over total 10 bits, and shifting by 2 gives 255; a
        // value of 16 gives 528 >> 2 = 132.
        int total = ((8 + bits - 1) / bits) * bits;
        return (r >> (total - 8)) & 0xFF;
    }
};

struct Masks {
    Channel r, g, b, a;
    uint32_t Argb(uint32_t v) const {
        // Without an alpha mask the pixel is opaque.
        uint32_t alpha = a.bits ? a.Get(v) : 0xFF;
        return alpha << 24 | r.Get(v) << 16 | g.Get(v) << 8 | b.Get(v);
    }
};

// Reads the stream as byte pairs: a nonzero count with a value, or a zero followed by an escape
// code. put still advances x for pixels that fall outside the Picture, so clipped runs keep later
// pixels in place.
bool DecodeRle(const uint8_t* p, const uint8_t* end, int bpp, const uint32_t* palette, Picture& pic, bool bottomUp) {
    uint32_t x = 0, y = 0;  // y counts rows in file order
    auto put = [&](uint32_t index) {
        if (x < pic.width && y < pic.height) {
            uint32_t row = bottomUp ? pic.height - 1 - y : y;
            // Masking keeps the index inside the 256-entry palette.
            pic.Row(row)[x] = palette[index & 0xFF];
        }
        ++x;
    };
    while (p + 2 <= end) {
        uint8_t n = p[0], v = p[1];
        p += 2;
        if (n) {  // encoded run
            // RLE4 runs alternate the high and low nibble of v, starting with the high one.
            for (uint32_t i = 0; i < n; ++i) put(bpp == 8 ? v : ((i & 1) ? (v & 0x0F) : (v >> 4)));
            continue;
        }
        if (v == 0) {  // end of line
            x = 0;
            ++y;
        } else if (v == 1) {  // end of bitmap
            return true;
        } else if (v == 2) {  // delta
            // A delta needs two more bytes; a truncated one fails the decode.
            if (p + 2 > end) return false;
            x += p[0];
            y += p[1];
            p += 2;
        } else {  // absolute run of v pixels, padded to a 16-bit boundary
            size_t bytes = bpp == 8 ? v : (v + 1u) / 2;
            if (size_t(end - p) < bytes) return false;
            for (uint32_t i = 0; i < v; ++i) put(bpp == 8 ? p[i] : ((i & 1) ? (p[i / 2] & 0x0F) : (p[i / 2] >> 4)));
            p += (bytes + 1) & ~size_t(1);
        }
    }
    return true;  // data ended without the end-of-bitmap mark: keep what was drawn
}

}  // namespace

// Resets out first so that an early return leaves an empty Picture.
bool DecodeBmp(const uint8_t* data, size_t size, Picture& out) {
    out = Picture();
    // 26 bytes is the file header plus the smallest, 12-byte, info header.
    if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return false;
    uint32_t pixelOffset = bytes::Le32(data + 10);
    uint32_t headerSize = bytes::Le32(data + 14);
    // Keeps every header field inside the data; size is at least 26 here, so size - 14 cannot
    // wrap.
    if (headerSize < 12 || headerSize > size - 14) return false;
    const uint8_t* h = data + 14;
    int64_t width, height;
    uint32_t bpp, compression = kRgb, colorsUsed = 0;
    size_t paletteEntry;
    if (headerSize == 12) {  // OS/2 core header
        width = bytes::Le16(h + 4);
        // The core header stores an unsigned 16-bit width and a signed 16-bit height.
        height = int16_t(bytes::Le16(h + 6));
        bpp = bytes::Le16(h + 10);
        paletteEntry = 3;
    } else {
        if (headerSize < 40) return false;
        width = int32_t(bytes::Le32(h + 4));
        height = int32_t(bytes::Le32(h + 8));
        bpp = bytes::Le16(h + 14);
        compression = bytes::Le32(h + 16);
        colorsUsed = bytes::Le32(h + 32);
        paletteEntry = 4;
    }
    // A positive height means the rows are stored bottom-up.
    bool bottomUp = height > 0;
    if (height < 0) height = -height;
    if (width <= 0 || !ImageSizeAllowed(uint64_t(width), uint64_t(height))) return false;

    Masks masks;
    size_t after = 14 + headerSize;  // palette or masks follow the header
    if (compression == kBitfields || compression == kAlphaBitfields) {
        if (bpp != 16 && bpp != 32) return false;
        int count = compression == kAlphaBitfields ? 4 : 3;
        const uint8_t* m = h + 40;
        // A 40-byte header keeps its masks after it, and the palette offset moves past them (54 to
        // 66 for three masks); larger headers hold them in place at offset 40.
        if (headerSize < 40 + 4u * count) {  // masks stored after a 40-byte header
            if (size < after + 4u * count) return false;
            m = data + after;
            after += 4u * count;
        }
        masks.r.Set(bytes::Le32(m));
        masks.g.Set(bytes::Le32(m + 4));
        masks.b.Set(bytes::Le32(m + 8));
        // Plain bitfields get an alpha mask only from a header of at least 56 bytes.
        if (count == 4 || headerSize >= 56) masks.a.Set(bytes::Le32(m + 12));
    } else if (compression == kRgb) {
        // Uncompressed 16-bit pixels are 5-5-5.
        if (bpp == 16) {
            masks.r.Set(0x7C00);
            masks.g.Set(0x03E0);
            masks.b.Set(0x001F);
        } else if (bpp == 32 || bpp == 24) {
            masks.r.Set(0xFF0000);
            masks.g.Set(0xFF00);
            masks.b.Set(0xFF);
        } else if (bpp != 1 && bpp != 4 && bpp != 8) {
            return false;
        }
    } else if (!((compression == kRle8 && bpp == 8) || (compression == kRle4 && bpp == 4))) {
        return false;
    }

    // Indexes beyond the stored palette entries read opaque black.
    uint32_t palette[256];
    for (uint32_t& c : palette) c = 0xFF000000;
    if (bpp <= 8) {
        uint32_t maxColors = 1u << bpp;
        uint32_t n = (colorsUsed == 0 || colorsUsed > maxColors) ? maxColors : colorsUsed;
        // A palette cut short by the pixel data or the end of the file keeps black entries.
        for (uint32_t i = 0; i < n; ++i) {
            size_t at = after + i * paletteEntry;
            // Stops at the end of the file, or where the pixel data begins when it starts after
            // the palette.
            if (at + 3 > size || (pixelOffset >= after && at + 3 > pixelOffset)) break;
            palette[i] = 0xFF000000 | uint32_t(data[at + 2]) << 16 | uint32_t(data[at + 1]) << 8 | data[at];
        }
    }
    if (pixelOffset >= size) return false;
    if (!out.Allocate(uint64_t(width), uint64_t(height))) return false;
    const uint8_t* pixels = data + pixelOffset;
    const uint8_t* end = data + size;

    if (compression == kRle8 || compression == kRle4) {
        // Top-down run-length files are rejected, so DecodeRle is always given bottomUp.
        if (!bottomUp || !DecodeRle(pixels, end, int(bpp), palette, out, true)) {
            out = Picture();
            return false;
        }
        return true;
    }

    // Rows round up to whole 32-bit words: width 3 at 24 bpp is 72 bits, giving 12 bytes.
    size_t stride = ((uint64_t(width) * bpp + 31) / 32) * 4;
    // Checks the whole pixel area once, so the row loop never reads past the data.
    if (uint64_t(size - pixelOffset) < uint64_t(stride) * uint64_t(height)) {
        out = Picture();
        return false;
    }
    bool alphaSeen = false;
    for (uint32_t fy = 0; fy < out.height; ++fy) {
        const uint8_t* src = pixels + size_t(fy) * stride;
        uint32_t* dst = out.Row(bottomUp ? out.height - 1 - fy : fy);
        for (uint32_t x = 0; x < out.width; ++x) {
            uint32_t c;
            switch (bpp) {
            // One-bit pixels are read most significant bit first.
            case 1: c = palette[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: c = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
            case 8: c = palette[src[x]]; break;
            case 16: c = masks.Argb(bytes::Le16(src + 2 * x)); break;
            case 24:
                c = 0xFF000000 | uint32_t(src[3 * x + 2]) << 16 | uint32_t(src[3 * x + 1]) << 8 | src[3 * x];
                break;
            // Only 32-bit files reach this branch, since every other depth has been rejected or
            // handled above.
            default: {
                uint32_t v = bytes::Le32(src + 4 * x);
                c = masks.Argb(v);
                if (compression == kRgb) {
                    // The fourth byte of a plain 32-bit file is alpha only if any of it is set.
                    alphaSeen |= (v >> 24) != 0;
                    c = (c & 0x00FFFFFF) | (v & 0xFF000000);
                }
            }
            }
            dst[x] = c;
        }
    }
    // Without this, a file whose fourth bytes are all zero would decode fully transparent.
    if (bpp == 32 && compression == kRgb && !alphaSeen)
        for (uint32_t& c : out.pixels) c |= 0xFF000000;
    return true;
}

// Refuses a Picture whose pixel count differs from width times height. A 3x2 image without alpha
// gives stride 12, offset 54 and a 78-byte file.
bool EncodeBmp(const Picture& pic, bool hasAlpha, std::vector<uint8_t>& out) {
    out.clear();
    if (!ImageSizeAllowed(pic.width, pic.height) || pic.pixels.size() != size_t(pic.width) * pic.height) return false;
    uint32_t bpp = hasAlpha ? 32 : 24;
    uint32_t headerSize = hasAlpha ? 108 : 40;  // the alpha mask needs a version-4 header
    size_t stride = ((size_t(pic.width) * bpp + 31) / 32) * 4;
    uint32_t offset = 14 + headerSize;
    uint64_t fileSize = offset + uint64_t(stride) * pic.height;
    out.reserve(size_t(fileSize));
    out.push_back('B');
    out.push_back('M');
    bytes::PutLe32(out, uint32_t(fileSize));
    bytes::PutLe32(out, 0);
    bytes::PutLe32(out, offset);
    bytes::PutLe32(out, headerSize);
    bytes::PutLe32(out, pic.width);
    bytes::PutLe32(out, pic.height);  // bottom-up, the usual orientation
    bytes::PutLe16(out, 1);
    bytes::PutLe16(out, uint16_t(bpp));
    bytes::PutLe32(out, hasAlpha ? kBitfields : kRgb);
    // Stores the size of the pixel data.
    bytes::PutLe32(out, uint32_t(stride * pic.height));
    bytes::PutLe32(out, 2835);  // 72 dpi
    bytes::PutLe32(out, 2835);
    // Zero colours used and zero important colours, since there is no palette.
    bytes::PutLe32(out, 0);
    bytes::PutLe32(out, 0);
    if (hasAlpha) {
        bytes::PutLe32(out, 0x00FF0000);
        bytes::PutLe32(out, 0x0000FF00);
        bytes::PutLe32(out, 0x000000FF);
        bytes::PutLe32(out, 0xFF000000);
        bytes::PutLe32(out, 0x73524742);                      // 'sRGB' colour space
        for (int i = 0; i < 12; ++i) bytes::PutLe32(out, 0);  // endpoints and gamma, unused with sRGB
    }
    for (uint32_t fy = 0; fy < pic.height; ++fy) {
        // Writes the bottom row first to match the positive height, padding each row with zeros to
        // the stride.
        const uint32_t* row = pic.Row(pic.height - 1 - fy);
        size_t start = out.size();
        for (uint32_t x = 0; x < pic.width; ++x) {
            uint32_t c = row[x];
            // Bytes go out in blue, green, red order, with alpha last when present.
            out.push_back(uint8_t(c));
            out.push_back(uint8_t(c >> 8));
            out.push_back(uint8_t(c >> 16));
            if (hasAlpha) out.push_back(uint8_t(c >> 24));
        }
        while (out.size() - start < stride) out.push_back(0);
    }
    return true;
}

}  // namespace gfxutil
