// Outside bytes into the four image decoders: every format is reached by its magic, and
// the first byte also picks one decoder directly so that damaged magics are explored too.
#include <cstddef>
#include <cstdint>

#include "platform/gfxutil/image_codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gfxutil::Picture pic;
    if (gfxutil::DecodeImage(data, size, pic) && pic.pixels.size() != size_t(pic.width) * pic.height) __builtin_trap();
    if (size > 1) {
        const uint8_t* rest = data + 1;
        size_t n = size - 1;
        switch (data[0] & 3) {
        case 0: gfxutil::DecodeBmp(rest, n, pic); break;
        case 1: gfxutil::DecodeDds(rest, n, pic); break;
        case 2: gfxutil::DecodePng(rest, n, pic); break;
        default: gfxutil::DecodeJpeg(rest, n, pic); break;
        }
    }
    return 0;
}
