/*
 * Bridges libjpeg to Picture. Each call installs an error trap whose error_exit records the
 * library message with os::SetLastError and longjmps back to the setjmp in the calling function.
 * That function then destroys the codec object and returns false. Decoding reads one scanline at a
 * time straight into the picture's 32-bit rows, converting CMYK and YCCK sources to RGB in place.
 * Encoding feeds the picture's rows as BGRX into a buffer that libjpeg allocates, then copies that
 * buffer into `out`.
 */
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "platform/gfxutil/image_codecs.h"
#include "platform/os/last_error.h"

namespace gfxutil {
namespace {

// mgr comes first, so the jpeg_error_mgr pointer libjpeg hands back can be cast to the whole
// ErrorTrap.
struct ErrorTrap {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// libjpeg requires error_exit not to return, so the longjmp is the only way out.
void OnError(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX] = {};
    info->err->format_message(info, text);
    os::SetLastError(std::string("JPEG: ") + text);
    longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}
// Replacing output_message keeps libjpeg from printing warnings on stderr.
void OnMessage(j_common_ptr) {}  // warnings stay quiet

}  // namespace

// Everything that must survive the longjmp lives outside the setjmp frame's locals that
// change after it (the picture is the caller's, the decompressor is destroyed on both paths).
bool DecodeJpeg(const uint8_t* data, size_t size, Picture& out) {
    out = Picture();
    if (size < 4) return false;
    jpeg_decompress_struct cinfo;
    ErrorTrap trap;
    cinfo.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = OnError;
    trap.mgr.output_message = OnMessage;
    // setjmp returns nonzero only when OnError jumps back here after a libjpeg failure.
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&cinfo);
        out = Picture();
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // libjpeg converts YCCK to CMYK itself, so both arrive as four CMYK bytes per pixel.
    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    // The size check runs before Allocate, so a header that declares huge dimensions is refused
    // before any memory is requested.
    if (!ImageSizeAllowed(cinfo.image_width, cinfo.image_height) ||
        !out.Allocate(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        out = Picture();
        return false;
    }
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        uint32_t y = cinfo.output_scanline;
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out.Row(y));
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk) {
            // Adobe writes inverted CMYK; each word holds C, M, Y, K bytes in memory order.
            uint32_t* p = out.Row(y);
            for (uint32_t x = 0; x < out.width; ++x) {
                uint32_t v = p[x];
                uint32_t c = v & 0xFF, m = (v >> 8) & 0xFF, ye = (v >> 16) & 0xFF, k = v >> 24;
                // Because the values are inverted, 255 means no ink. For example, c 128 and k 255
                // give r = 128 * 255 / 255 = 128.
                uint32_t r = c * k / 255, g = m * k / 255, b = ye * k / 255;
                p[x] = 0xFF000000 | r << 16 | g << 8 | b;
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool EncodeJpeg(const Picture& pic, int quality, std::vector<uint8_t>& out) {
    out.clear();
    // A pixel vector whose length does not match width times height is refused before libjpeg
    // reads any rows.
    if (!ImageSizeAllowed(pic.width, pic.height) || pic.pixels.size() != size_t(pic.width) * pic.height) return false;
    jpeg_compress_struct cinfo;
    ErrorTrap trap;
    unsigned char* buffer = nullptr;
    unsigned long bytes = 0;
    cinfo.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = OnError;
    trap.mgr.output_message = OnMessage;
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // libjpeg allocates and grows `buffer` with malloc, so it is released with free on both paths.
    jpeg_mem_dest(&cinfo, &buffer, &bytes);
    cinfo.image_width = pic.width;
    cinfo.image_height = pic.height;
    cinfo.input_components = 4;
    // BGRX takes four bytes per pixel and ignores the fourth, so alpha is dropped.
    cinfo.in_color_space = JCS_EXT_BGRX;
    // jpeg_set_defaults reads in_color_space, so it must come after that field is set.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines takes a non-const row, but it only reads the row.
        JSAMPROW row = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(pic.Row(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The bytes are copied out before the buffer is freed.
    out.assign(buffer, buffer + bytes);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return true;
}

}  // namespace gfxutil
