/*
 * Decodes PNG bytes into a Picture and encodes a Picture back to PNG bytes, both through libpng's
 * simplified png_image interface. Decoding reads the header first, so the size can be checked
 * against the picture limits before any pixel buffer exists. Encoding sizes its output with one
 * write call and fills it with a second.
 */
#include <png.h>

#include <cstring>

#include "platform/gfxutil/image_codecs.h"
#include "platform/os/last_error.h"

namespace gfxutil {

// libpng's simplified interface: it expands palettes, grey, 16-bit samples and tRNS to
// 8-bit BGRA (ARGB words on a little-endian machine) and traps its own errors.
bool DecodePng(const uint8_t* data, size_t size, Picture& out) {
    // Cleared first so that every failure below leaves an empty picture.
    out = Picture();
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        os::SetLastError(std::string("PNG: ") + image.message);
        return false;
    }
    // The header's size is checked before decoding, so an oversized file is refused without
    // allocating its pixels; the image is freed here because no finish call follows.
    if (!out.Allocate(image.width, image.height)) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_BGRA;
    // Row stride is width times 4 bytes, matching the gapless 32-bit rows of Picture.
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), int32_t(image.width * 4), nullptr)) {
        os::SetLastError(std::string("PNG: ") + image.message);
        png_image_free(&image);
        out = Picture();
        return false;
    }
    return true;
}

bool EncodePng(const Picture& pic, bool hasAlpha, std::vector<uint8_t>& out) {
    out.clear();
    // Pictures outside the limits, or whose buffer is not exactly width times height words, are
    // refused.
    if (!ImageSizeAllowed(pic.width, pic.height) || pic.pixels.size() != size_t(pic.width) * pic.height) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = pic.width;
    image.height = pic.height;
    // The words are read as BGRA bytes; without alpha libpng drops the fourth byte.
    image.format = hasAlpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGRA & ~PNG_FORMAT_FLAG_ALPHA;
    std::vector<uint8_t> bgr;
    const void* src = pic.pixels.data();
    int32_t stride = int32_t(pic.width * 4);
    // Without alpha, each word is packed into 3 bytes, low byte first: 0x80FF2010 becomes 10 20 FF
    // and the 0x80 is dropped.
    if (!hasAlpha) {
        bgr.resize(size_t(pic.width) * pic.height * 3);
        for (size_t i = 0; i < pic.pixels.size(); ++i) {
            uint32_t c = pic.pixels[i];
            bgr[3 * i] = uint8_t(c);
            bgr[3 * i + 1] = uint8_t(c >> 8);
            bgr[3 * i + 2] = uint8_t(c >> 16);
        }
        src = bgr.data();
        stride = int32_t(pic.width * 3);
    }
    // The first call, with a null buffer, only reports the needed byte count in bytes; the second
    // call fills out.
    png_alloc_size_t bytes = 0;
    if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, src, stride, nullptr)) return false;
    out.resize(bytes);
    if (!png_image_write_to_memory(&image, out.data(), &bytes, 0, src, stride, nullptr)) {
        out.clear();
        return false;
    }
    out.resize(bytes);
    return true;
}

}  // namespace gfxutil
