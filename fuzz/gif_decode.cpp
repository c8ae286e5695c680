// Outside bytes into the GIF decoder: the block structure, the LZW codes, interlacing,
// placement on the screen and compositing. Every pixel of every frame is read back so
// that a frame buffer of the wrong size shows.
#include <cstddef>
#include <cstdint>

#include "engine/video/gif_animation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GifAnimation gif;
    // A smaller budget than the engine's keeps each run fast; the limit path is the same.
    if (!gif.Open(data, size, size_t(16) << 20)) {
        if (gif.FrameCount() != 0 || gif.GetFramePixels(0)) __builtin_trap();
        return 0;
    }
    if (gif.FrameCount() <= 0) __builtin_trap();
    uint32_t sum = 0;
    const size_t pixels = size_t(gif.Width()) * size_t(gif.Height());
    for (int32_t n = 0; n < gif.FrameCount(); ++n) {
        const uint32_t* p = gif.GetFramePixels(n);
        if (!p) __builtin_trap();
        for (size_t i = 0; i < pixels; ++i) sum += p[i];
        sum += uint32_t(gif.GetFrameDelay(n));
    }
    if (gif.GetFramePixels(gif.FrameCount())) __builtin_trap();
    return int(sum & 0);
}
