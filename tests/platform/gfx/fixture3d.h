#pragma once
// The device fixture set up for 3D: depth buffer on, lighting as each test asks, and
// helpers to draw untransformed vertices with identity or camera transforms.

#include <cmath>
#include <vector>

#include "platform/gfx/pipeline3d/workers3d.h"
#include "tests/platform/gfx/gfx_fixture.h"

namespace gfxtest {

inline gfx::ColourVertex3D CV(float x, float y, float z, uint32_t colour = 0xFFFFFFFFu, float u = 0, float v = 0) {
    return gfx::ColourVertex3D{x, y, z, colour, u, v, u, v};
}

inline gfx::MeshVertex3D MV(float x, float y, float z, float nx, float ny, float nz, float u = 0, float v = 0) {
    return gfx::MeshVertex3D{x, y, z, nx, ny, nz, u, v, u, v};
}

inline gfx::Matrix Identity() {
    gfx::Matrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

// Thread counts every 3D picture is the same at: none but the caller, one and two
// workers, and more threads than bands of a small target.
constexpr int kThreadCounts[] = {1, 2, 3, 8};

class Device3DTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        gfx::Matrix id = Identity();
        device->SetTransform(gfx::kTransformWorld, &id);
        device->SetTransform(gfx::kTransformView, &id);
        device->SetTransform(gfx::kTransformProjection, &id);
        device->SetRenderState(gfx::kRsZEnable, 1);
        device->SetRenderState(gfx::kRsCullMode, gfx::kCullNone);
        device->SetFVF(gfx::kFvfColourVertex);
        device->SetTextureStageState(0, gfx::kTssColorArg2, gfx::kTaDiffuse);
        Clear();
    }

    void TearDown() override {
        gfx::test::SetThreads3D(0);
        DeviceTest::TearDown();
    }

    void Clear(uint32_t colour = 0xFF000000u) {
        device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, colour, 1.0f, 0);
    }

    template <class V>
    gfx::Result Draw3D(uint32_t type, uint32_t count, const std::vector<V>& v) {
        device->BeginScene();
        gfx::Result r = device->DrawPrimitiveUP(type, count, v.data(), sizeof(V));
        device->EndScene();
        return r;
    }

    // Pixel centre (px, py) of the 64 x 48 target in clip space, for identity transforms.
    static float ClipX(float px) { return (px - kW / 2.0f) / (kW / 2.0f); }
    static float ClipY(float py) { return (kH / 2.0f - py) / (kH / 2.0f); }

    // Counts the pixels that are not `background`.
    int Drawn(const std::vector<uint32_t>& p, uint32_t background = 0xFF000000u) {
        int n = 0;
        for (uint32_t c : p) n += c != background;
        return n;
    }
};

}  // namespace gfxtest
