#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/video/gif_lzw.h"

// A GIF file ("87a" or "89a") read whole and turned into ready-to-show frames: every image
// decoded, put in place on the logical screen and composited with transparency and the
// disposal methods, as screen-sized 32-bit pixels (bytes blue, green, red, alpha) stored
// lowest row first.

struct GifControl {
    uint8_t packed = 0;  // bit 0: transparent colour given; bits 2-4: disposal method
    uint16_t delay = 0;  // hundredths of a second
    uint8_t transparentIndex = 0;
};

struct GifFrame {
    uint16_t left = 0, top = 0, width = 0, height = 0;
    uint8_t packed = 0;  // bit 7: local colour table; bit 6: interlaced
    int32_t localColourCount = 0;
    std::vector<uint8_t> localColourTable;  // red, green, blue triples
    std::unique_ptr<GifControl> control;    // the graphic control extension before the image
    std::unique_ptr<uint32_t[]> pixels;     // screen-sized, lowest row first
};

class GifAnimation {
public:
    // All frames together may take this many bytes; an image that would pass it is treated
    // like one whose buffer cannot be reserved: reading stops there.
    static constexpr size_t kDefaultMemoryLimit = size_t(512) << 20;

    // Reads and decodes the whole file. False for a missing file, a wrong signature or
    // version, or a file that yields no image.
    bool Open(const std::string& fileName);
    bool Open(const uint8_t* data, size_t size, size_t memoryLimit = kDefaultMemoryLimit);

    int32_t Width() const { return width_; }  // the logical screen
    int32_t Height() const { return height_; }
    int32_t FrameCount() const { return frameCount_; }

    // The frame's pixels, or null when n is not a frame.
    const uint32_t* GetFramePixels(int32_t n) const;
    // The frame's delay in hundredths of a second; 0 for no frame or no control record.
    int32_t GetFrameDelay(int32_t n) const;

private:
    const GifFrame* Frame(int32_t n) const;
    bool ReadImage(GifBytes& in, std::unique_ptr<GifControl> control, size_t& memoryLeft, bool& more);
    void Composite();

    int32_t width_ = 0, height_ = 0;
    int32_t frameCount_ = 0;
    uint8_t screenPacked_ = 0;
    uint8_t backgroundIndex_ = 0;
    int32_t globalColourCount_ = 0;
    std::vector<uint8_t> globalColourTable_;  // empty without a global table
    std::vector<std::unique_ptr<GifFrame>> frames_;
};
