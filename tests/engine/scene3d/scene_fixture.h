#pragma once
// A running engine in 3D mode, with pictures and mesh files written for it to load.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "engine/frame/engine_state.h"
#include "engine/graphics/scene.h"
#include "engine/kestrix.h"
#include "engine/scene3d/mesh_internal.h"
#include "platform/gfxutil/image_codecs.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/temp_dir.h"

namespace kxtest {

class SceneTest : public EngineFixture {
protected:
    void SetUp() override {
        Open({.width = 160, .height = 120});
        Setup3DMode();
    }

    // A w x h picture file (PNG, or 24-bit BMP when the name ends in .bmp).
    std::string WritePicture(const std::string& name, uint32_t w, uint32_t h,
                             const std::function<uint32_t(uint32_t, uint32_t)>& pixel) {
        gfxutil::Picture pic;
        pic.Allocate(w, h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) pic.Row(y)[x] = pixel(x, y);
        std::vector<uint8_t> bytes;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".bmp")
            gfxutil::EncodeBmp(pic, false, bytes);
        else
            gfxutil::EncodePng(pic, true, bytes);
        std::string path = dir.file(name);
        gfxutil::WriteWholeFile(path, bytes);
        return path;
    }
    std::string Solid(const std::string& name, uint32_t argb, uint32_t side = 8) {
        return WritePicture(name, side, side, [argb](uint32_t, uint32_t) { return argb; });
    }
    std::string WriteText(const std::string& name, const std::string& text) {
        std::string path = dir.file(name);
        gfxutil::WriteWholeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
        return path;
    }

    static RenderWorldState& World() { return gEngine.scene3d.world; }
    static Mesh& MeshOf(int32_t handle) {
        Mesh* m = FindMesh(handle);
        EXPECT_NE(m, nullptr);
        return *m;
    }
    // Clears target and depth to opaque black with the scene open.
    static void ClearFrame() {
        SetClearColorValue(0xFF000000u);
        ClearScreen();
        BeginScene();
    }
    static uint32_t Pixel(int x, int y) { return BackBufferPicture(x, y, 1, 1).at(0, 0) & 0xFFFFFFu; }

    TempDir dir;
};

}  // namespace kxtest
