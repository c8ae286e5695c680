#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gfxutil {

// Largest width or height any decoder accepts, and the largest pixel count: outside bytes
// never make us allocate more than 256 MB for one picture.
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxImagePixels = uint64_t(1) << 26;

inline bool ImageSizeAllowed(uint64_t w, uint64_t h) {
    return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

// A decoded picture: 32-bit ARGB words, rows top to bottom with no gaps.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;

    // Sizes the buffer (all pixels 0) after checking the limits; false when refused.
    bool Allocate(uint64_t w, uint64_t h) {
        if (!ImageSizeAllowed(w, h)) return false;
        width = uint32_t(w);
        height = uint32_t(h);
        pixels.assign(size_t(w * h), 0u);
        return true;
    }
    uint32_t* Row(uint32_t y) { return pixels.data() + size_t(y) * width; }
    const uint32_t* Row(uint32_t y) const { return pixels.data() + size_t(y) * width; }
};

}  // namespace gfxutil
