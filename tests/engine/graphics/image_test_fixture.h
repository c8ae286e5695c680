#pragma once
// A running engine with a small window, and pictures written as PNG files for it to load.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/frame/engine_state.h"
#include "engine/frame/window.h"
#include "engine/graphics/device_setup.h"
#include "engine/graphics/images.h"
#include "engine/graphics/scene.h"
#include "platform/gfx/device.h"
#include "platform/gfxutil/image_codecs.h"
#include "platform/os/test_seam.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/temp_dir.h"

namespace kxtest {

using PixelFn = std::function<uint32_t(uint32_t x, uint32_t y)>;

inline std::vector<uint8_t> PngBytes(uint32_t w, uint32_t h, const PixelFn& pixel) {
    gfxutil::Picture pic;
    pic.Allocate(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) pic.Row(y)[x] = pixel(x, y);
    std::vector<uint8_t> bytes;
    gfxutil::EncodePng(pic, true, bytes);
    return bytes;
}

class EngineTest : public EngineFixture {
protected:
    // Screen size and whether A8R8G8B8 textures are refused (giving A4R4G4B4 images).
    void StartEngine(int32_t width = 160, int32_t height = 120, bool sixteenBit = false) {
        Open({.width = width, .height = height, .sixteenBitTextures = sixteenBit});
    }
    void SetUp() override { StartEngine(); }

    std::string WritePng(const std::string& name, uint32_t w, uint32_t h, const PixelFn& pixel) {
        std::string path = dir.file(name);
        gfxutil::WriteWholeFile(path, PngBytes(w, h, pixel));
        return path;
    }
    uint32_t LoadPicture(uint32_t w, uint32_t h, const PixelFn& pixel) {
        return LoadImageFile(WritePng("p" + std::to_string(serial++) + ".png", w, h, pixel).c_str());
    }
    // Clears the back buffer to opaque black, with the scene open.
    void ClearBlack() {
        SetClearColorValue(0xFF000000u);
        ClearScreen();
        BeginScene();
    }
    uint32_t Screen(int x, int y) { return BackBufferPicture(x, y, 1, 1).at(0, 0) | 0xFF000000u; }

    TempDir dir;
    int serial = 0;
};

}  // namespace kxtest
