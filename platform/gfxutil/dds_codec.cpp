/*
 * Reads and writes DDS images held in memory, converting between the file's pixel layouts and
 * Picture's 32-bit ARGB rows. DecodeDds checks the 4-byte magic and the 124-byte header.
 * Block-compressed DXT1–DXT5 data goes to DecodeBlocks, which expands each 4x4 block through
 * ColourBlock and Mix. Uncompressed pixels are read through bit masks that Field turns into 8-bit
 * channels. Those masks come from the header's pixel format or, when a FourCC is not a DXT code,
 * from MasksOfFormat, which EncodeDds also uses to pick the masks it writes. Only the top-level
 * image is read or written.
 */
#include "platform/bytes.h"
#include "platform/gfxutil/image_codecs.h"

namespace gfxutil {
namespace {

// Packs four characters little-endian with the first as the lowest byte, so the result equals what
// Le32 returns for the same four bytes in the file.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// Size of the header after the magic; the header's own size field must equal it, and pixel data
// starts at 4 + 124 = 128.
constexpr uint32_t kHeaderSize = 124;
// Flag bits tested against the pixel-format flags word of the header.
constexpr uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRgb = 0x40, kPfLuminance = 0x20000;

// Describes one channel mask by the position and width of its run of set bits, and scales a masked
// value to 0..255.
struct Field {
    uint32_t mask = 0;
    int shift = 0, bits = 0;
    // Finds the lowest set bit as shift and counts the contiguous ones above it. For 0x07E0 this
    // gives shift 5 and bits 6; a zero mask leaves bits at 0, so Get returns 0.
    explicit Field(uint32_t m = 0) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
    }
    uint32_t Get(uint32_t v) const {
        if (!bits) return 0;
        uint32_t x = (v & mask) >> shift;
        // Eight or more bits keep only the top eight, so a 10-bit channel drops its lowest two.
        if (bits >= 8) return x >> (bits - 8);
        uint64_t max = (uint64_t(1) << bits) - 1;
        // Narrower channels scale up with rounding: a 5-bit value 16 becomes (16*255+15)/31 = 132.
        return uint32_t((x * 255 + max / 2) / max);
    }
};

// Expands 5:6:5 colour to opaque ARGB by repeating each channel's top bits into its low bits, so
// 31 maps to 255 and 0 stays 0.
uint32_t Rgb565(uint16_t c) {
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return 0xFF000000 | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

// Weighted average of the RGB bytes of two colours, always opaque; ColourBlock uses 2:1 and 1:2
// over 3 for the interpolated entries, and 1:1 over 2 for the midpoint.
uint32_t Mix(uint32_t a, uint32_t b, int wa, int wb, int div) {
    uint32_t out = 0xFF000000;
    for (int s = 0; s < 24; s += 8) {
        uint32_t x = ((a >> s) & 0xFF) * wa + ((b >> s) & 0xFF) * wb;
        out |= (x / div) << s;
    }
    return out;
}

// Colour half of a DXT block; `threeColour` allows the transparent-black mode of DXT1.
void ColourBlock(const uint8_t* p, bool allowThreeColour, uint32_t out[16]) {
    // A block half is 8 bytes: two little-endian 5:6:5 endpoints, then 32 bits holding a 2-bit
    // index for each texel.
    uint16_t c0 = bytes::Le16(p), c1 = bytes::Le16(p + 2);
    uint32_t table[4] = {Rgb565(c0), Rgb565(c1), 0, 0};
    // With c0 > c1, or when three-colour mode is off as in the colour half of DXT2–DXT5, the table
    // gets two thirds-blends; otherwise it gets the midpoint and transparent black (value 0, alpha
    // 0).
    if (c0 > c1 || !allowThreeColour) {
        table[2] = Mix(table[0], table[1], 2, 1, 3);
        table[3] = Mix(table[0], table[1], 1, 2, 3);
    } else {
        table[2] = Mix(table[0], table[1], 1, 1, 2);
        table[3] = 0;
    }
    uint32_t bits = bytes::Le32(p + 4);
    // Texel i takes bits 2i..2i+1, so texels run row by row, four per row.
    for (int i = 0; i < 16; ++i) out[i] = table[(bits >> (2 * i)) & 3];
}

// Walks blocks row by row from src, each block covering 4x4 pixels. The caller must already have
// checked that src holds every block and allocated pic. Blocks hanging past the right or bottom
// edge are decoded in full, but only their in-picture pixels are stored.
void DecodeBlocks(const uint8_t* src, uint32_t fourcc, Picture& pic) {
    // DXT1 blocks are 8 bytes; the other codes carry 8 bytes of alpha before the 8-byte colour
    // half.
    size_t blockBytes = fourcc == FourCC('D', 'X', 'T', '1') ? 8 : 16;
    // Rounds up, so a 5x3 picture has 2x1 blocks.
    uint32_t bw = (pic.width + 3) / 4, bh = (pic.height + 3) / 4;
    for (uint32_t by = 0; by < bh; ++by) {
        for (uint32_t bx = 0; bx < bw; ++bx, src += blockBytes) {
            uint32_t texel[16];
            if (blockBytes == 8) {
                ColourBlock(src, true, texel);
            } else {
                ColourBlock(src + 8, false, texel);
                if (fourcc == FourCC('D', 'X', 'T', '2') || fourcc == FourCC('D', 'X', 'T', '3')) {
                    for (int i = 0; i < 16; ++i) {
                        // DXT2/3 alpha is 4 bits per texel, low nibble first; multiplying by 17
                        // maps 15 to 255.
                        uint32_t a = (src[i / 2] >> ((i & 1) * 4)) & 0xF;
                        texel[i] = (texel[i] & 0x00FFFFFF) | (a * 17) << 24;
                    }
                } else {
                    // DXT4/5 alpha holds two endpoint bytes and 3-bit indices. With a0 > a1 six
                    // values are interpolated between them; otherwise four are, and indices 6 and
                    // 7 give 0 and 255. For a0=140, a1=0, entry 2 is (6*140)/7 = 120.
                    uint32_t a0 = src[0], a1 = src[1], table[8] = {a0, a1};
                    if (a0 > a1) {
                        for (int i = 1; i < 7; ++i) table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
                    } else {
                        for (int i = 1; i < 5; ++i) table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
                        table[6] = 0;
                        table[7] = 255;
                    }
                    // Assembles the six index bytes little-endian so texel i reads bits 3i..3i+2.
                    uint64_t bits = 0;
                    for (int i = 0; i < 6; ++i) bits |= uint64_t(src[2 + i]) << (8 * i);
                    for (int i = 0; i < 16; ++i)
                        texel[i] = (texel[i] & 0x00FFFFFF) | table[(bits >> (3 * i)) & 7] << 24;
                }
            }
            for (uint32_t y = 0; y < 4; ++y) {
                uint32_t py = by * 4 + y;
                // Clips the block to the picture's bottom edge, and below to its right edge.
                if (py >= pic.height) break;
                for (uint32_t x = 0; x < 4; ++x) {
                    uint32_t px = bx * 4 + x;
                    if (px < pic.width) pic.Row(py)[px] = texel[y * 4 + x];
                }
            }
        }
    }
}

// Masks of the device's format codes, used when a file names its format by number.
bool MasksOfFormat(uint32_t format, uint32_t& bits, uint32_t m[4]) {
    // Fills bits and the R, G, B, A masks for each known code and returns false for any other; a
    // zero alpha mask means the format carries no alpha.
    switch (format) {
    case 21:
        bits = 32;
        m[0] = 0xFF0000;
        m[1] = 0xFF00;
        m[2] = 0xFF;
        m[3] = 0xFF000000;
        return true;
    case 22:
        bits = 32;
        m[0] = 0xFF0000;
        m[1] = 0xFF00;
        m[2] = 0xFF;
        m[3] = 0;
        return true;
    case 20:
        bits = 24;
        m[0] = 0xFF0000;
        m[1] = 0xFF00;
        m[2] = 0xFF;
        m[3] = 0;
        return true;
    case 23:
        bits = 16;
        m[0] = 0xF800;
        m[1] = 0x07E0;
        m[2] = 0x1F;
        m[3] = 0;
        return true;
    case 24:
        bits = 16;
        m[0] = 0x7C00;
        m[1] = 0x03E0;
        m[2] = 0x1F;
        m[3] = 0;
        return true;
    case 25:
        bits = 16;
        m[0] = 0x7C00;
        m[1] = 0x03E0;
        m[2] = 0x1F;
        m[3] = 0x8000;
        return true;
    case 26:
        bits = 16;
        m[0] = 0x0F00;
        m[1] = 0x00F0;
        m[2] = 0x0F;
        m[3] = 0xF000;
        return true;
    default: return false;
    }
}

}  // namespace

// Returns false on short, unsupported or oversized input. Out is reset first, so a failed decode
// leaves it empty.
bool DecodeDds(const uint8_t* data, size_t size, Picture& out) {
    out = Picture();
    if (size < 4 + kHeaderSize || bytes::Le32(data) != FourCC('D', 'D', 'S', ' ')) return false;
    const uint8_t* h = data + 4;
    if (bytes::Le32(h) != kHeaderSize) return false;
    uint32_t height = bytes::Le32(h + 8), width = bytes::Le32(h + 12);
    // The pixel-format block sits 72 bytes into the header: flags at +4, FourCC at +8, bit count
    // at +12 and the four masks from +16.
    const uint8_t* pf = h + 72;
    uint32_t pfFlags = bytes::Le32(pf + 4), fourcc = bytes::Le32(pf + 8);
    if (!ImageSizeAllowed(width, height)) return false;
    const uint8_t* pixels = data + 4 + kHeaderSize;
    size_t available = size - 4 - kHeaderSize;

    uint32_t bits = 0, m[4] = {0, 0, 0, 0};
    // A FourCC that is not one of DXT1–DXT5 is taken as a numeric format code for MasksOfFormat.
    if (pfFlags & kPfFourCC) {
        if (fourcc == FourCC('D', 'X', 'T', '1') || fourcc == FourCC('D', 'X', 'T', '2') ||
            fourcc == FourCC('D', 'X', 'T', '3') || fourcc == FourCC('D', 'X', 'T', '4') ||
            fourcc == FourCC('D', 'X', 'T', '5')) {
            // Block counts are computed in 64 bits, so large dimensions cannot wrap before the
            // size compare.
            uint64_t blocks = uint64_t((width + 3) / 4) * ((height + 3) / 4);
            uint64_t need = blocks * (fourcc == FourCC('D', 'X', 'T', '1') ? 8 : 16);
            if (available < need || !out.Allocate(width, height)) return false;
            DecodeBlocks(pixels, fourcc, out);
            return true;
        }
        if (!MasksOfFormat(fourcc, bits, m)) return false;
    } else if (pfFlags & (kPfRgb | kPfLuminance | kPfAlpha)) {
        bits = bytes::Le32(pf + 12);
        for (int i = 0; i < 4; ++i) m[i] = bytes::Le32(pf + 16 + 4 * i);
        // Without either alpha flag the alpha mask is dropped, so pixels decode as opaque.
        if (!(pfFlags & kPfAlphaPixels) && !(pfFlags & kPfAlpha)) m[3] = 0;
    } else {
        return false;
    }
    // Only whole-byte pixels of 1 to 4 bytes are read. Rows are taken as tightly packed at
    // width*bytes; the header's pitch is not used.
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    size_t bytes = bits / 8;
    uint64_t stride = uint64_t(width) * bytes;
    if (available < stride * height || !out.Allocate(width, height)) return false;
    Field r(m[0]), g(m[1]), b(m[2]), a(m[3]);
    // Luminance takes its grey level from the red mask. An alpha-only format (alpha flag without
    // RGB or luminance) yields black with the decoded alpha.
    bool luminance = (pfFlags & kPfLuminance) != 0,
         alphaOnly = (pfFlags & kPfAlpha) && !(pfFlags & (kPfRgb | kPfLuminance));
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = pixels + y * stride;
        uint32_t* dst = out.Row(y);
        for (uint32_t x = 0; x < width; ++x, src += bytes) {
            uint32_t v = 0;
            // Pixels are little-endian: bytes 0x11, 0x22, 0x33 form 0x332211.
            for (size_t i = 0; i < bytes; ++i) v |= uint32_t(src[i]) << (8 * i);
            uint32_t alpha = a.bits ? a.Get(v) : 0xFF;
            if (alphaOnly) {
                dst[x] = alpha << 24;
            } else if (luminance) {
                uint32_t l = r.Get(v);
                dst[x] = alpha << 24 | l << 16 | l << 8 | l;
            } else {
                dst[x] = alpha << 24 | r.Get(v) << 16 | g.Get(v) << 8 | b.Get(v);
            }
        }
    }
    return true;
}

// Writes an uncompressed DDS using the masks for format. Fails on disallowed sizes, a pixel count
// not equal to width*height, an unknown code, or the 24-bit code.
bool EncodeDds(const Picture& pic, uint32_t format, std::vector<uint8_t>& out) {
    out.clear();
    uint32_t bits = 0, m[4];
    if (!ImageSizeAllowed(pic.width, pic.height) || pic.pixels.size() != size_t(pic.width) * pic.height ||
        !MasksOfFormat(format, bits, m) || bits == 24)
        return false;
    uint32_t bytes = bits / 8;
    bytes::PutLe32(out, FourCC('D', 'D', 'S', ' '));
    bytes::PutLe32(out, kHeaderSize);
    bytes::PutLe32(out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);  // caps, height, width, pitch, pixel format
    bytes::PutLe32(out, pic.height);
    bytes::PutLe32(out, pic.width);
    // Pitch is width times bytes per pixel, matching the tightly packed rows written below.
    bytes::PutLe32(out, pic.width * bytes);
    bytes::PutLe32(out, 0);  // depth
    bytes::PutLe32(out, 0);  // mip levels
    // Eleven zero words fill the reserved area, so the pixel-format block begins at header offset
    // 72.
    for (int i = 0; i < 11; ++i) bytes::PutLe32(out, 0);
    bytes::PutLe32(out, 32);  // pixel-format size
    // The alpha flag is set only when the format has an alpha mask, so DecodeDds reads that alpha
    // back.
    bytes::PutLe32(out, kPfRgb | (m[3] ? kPfAlphaPixels : 0));
    // No FourCC; the masks describe the pixels.
    bytes::PutLe32(out, 0);
    bytes::PutLe32(out, bits);
    for (int i = 0; i < 4; ++i) bytes::PutLe32(out, m[i]);
    bytes::PutLe32(out, 0x1000);  // texture
    // The remaining caps words and the trailing reserved word end the header at 124 bytes.
    for (int i = 0; i < 4; ++i) bytes::PutLe32(out, 0);
    Field f[4] = {Field(m[0]), Field(m[1]), Field(m[2]), Field(m[3])};
    for (uint32_t c : pic.pixels) {
        uint32_t v = 0;
        // ARGB channels in mask order R, G, B, A.
        const uint32_t ch[4] = {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24};
        for (int i = 0; i < 4; ++i)
            if (f[i].bits) v |= ((ch[i] >> (8 - (f[i].bits > 8 ? 8 : f[i].bits))) << f[i].shift) & f[i].mask;
        // Bytes go out little-endian, bits/8 per pixel.
        for (uint32_t i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
    }
    return true;
}

}  // namespace gfxutil
