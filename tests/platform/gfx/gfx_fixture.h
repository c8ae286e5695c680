#pragma once
// A windowless software device and small drawing helpers for the device tests.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/gfx/device.h"
#include "support/headless/software_device.h"

namespace gfxtest {

inline gfx::TLVertex V(float x, float y, uint32_t colour = 0xFFFFFFFFu, float u = 0, float v = 0) {
    return gfx::TLVertex{x, y, 0.0f, 1.0f, colour, u, v};
}

class DeviceTest : public ::testing::Test {
protected:
    static constexpr uint32_t kW = 64, kH = 48;

    void SetUp() override { Make(gfx::kFormatA8R8G8B8); }
    void TearDown() override {
        gfx::SafeRelease(device);
        gfx::SafeRelease(factory);
        gfx::test::SetArgbTexturesUnavailable(false);
    }

    void Make(gfx::Format backBufferFormat) {
        gfx::SafeRelease(device);
        if (!factory) factory = gfx::CreateFactory(gfx::kSdkVersion);
        ASSERT_NE(factory, nullptr);
        params = headless::SoftwarePresentParameters(kW, kH, backBufferFormat);
        ASSERT_EQ(headless::CreateSoftwareDevice(factory, &params, &device), gfx::kOk);
        // The engine's 2D state: no culling surprises, blending off unless a test asks.
        device->SetRenderState(gfx::kRsZEnable, 0);
        device->SetRenderState(gfx::kRsLighting, 0);
        device->SetFVF(gfx::kFvfTLVertex);
        UseTexture(nullptr, gfx::kFilterPoint, gfx::kAddressClamp);
        device->Clear(0, nullptr, gfx::kClearTarget, 0xFF000000u, 1.0f, 0);
    }

    std::vector<uint32_t> Pixels() {
        std::vector<uint32_t> p(kW * kH);
        EXPECT_TRUE(gfx::test::ReadBackBuffer(device, p.data(), kW, kH));
        return p;
    }
    uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * kW + x]; }

    gfx::Result Draw(uint32_t type, uint32_t count, const std::vector<gfx::TLVertex>& v) {
        device->BeginScene();
        gfx::Result r = device->DrawPrimitiveUP(type, count, v.data(), sizeof(gfx::TLVertex));
        device->EndScene();
        return r;
    }

    // A strip quad in the vertex order the engine uses: (l,b) (l,t) (r,b) (r,t).
    gfx::Result Quad(float l, float t, float r, float b, uint32_t colour = 0xFFFFFFFFu, float u0 = 0, float v0 = 0,
                     float u1 = 1, float v1 = 1) {
        return Draw(
            gfx::kTriangleStrip, 2,
            {V(l, b, colour, u0, v1), V(l, t, colour, u0, v0), V(r, b, colour, u1, v1), V(r, t, colour, u1, v0)});
    }

    // A strip quad drawn twice on a target cleared to `clear`: as the strip (the fast
    // rectangle path) and as its two triangles in draws of their own (single triangles always
    // take the general rasteriser). `read` gives the picture; the back buffer by default.
    struct TwoWays {
        std::vector<uint32_t> fast, general;
    };
    TwoWays DrawTwoWays(const std::vector<gfx::TLVertex>& q, uint32_t clear,
                        const std::function<std::vector<uint32_t>()>& read = nullptr) {
        auto picture = [&] { return read ? read() : Pixels(); };
        TwoWays both;
        device->Clear(0, nullptr, gfx::kClearTarget, clear, 1.0f, 0);
        EXPECT_EQ(Draw(gfx::kTriangleStrip, 2, q), gfx::kOk);
        both.fast = picture();
        device->Clear(0, nullptr, gfx::kClearTarget, clear, 1.0f, 0);
        EXPECT_EQ(Draw(gfx::kTriangleList, 1, {q[0], q[1], q[2]}), gfx::kOk);
        EXPECT_EQ(Draw(gfx::kTriangleList, 1, {q[2], q[1], q[3]}), gfx::kOk);
        both.general = picture();
        return both;
    }

    // A texture filled from ARGB rows.
    gfx::Texture* MakeTexture(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb,
                              gfx::Format format = gfx::kFormatA8R8G8B8, uint32_t pool = gfx::kPoolManaged) {
        gfx::Texture* t = nullptr;
        EXPECT_EQ(device->CreateTexture(w, h, 1, 0, format, pool, &t), gfx::kOk);
        if (!t) return nullptr;
        gfx::LockedRect lr;
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), gfx::kOk);
        for (uint32_t y = 0; y < h; ++y)
            gfx::RowFromArgb(format, argb.data() + size_t(y) * w, static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch,
                             w);
        t->UnlockRect(0);
        return t;
    }

    // A w x h texture render target made the device's target; the caller releases both.
    gfx::Surface* UseTextureTarget(uint32_t w, uint32_t h, gfx::Texture** rt) {
        *rt = nullptr;
        EXPECT_EQ(device->CreateTexture(w, h, 1, gfx::kUsageRenderTarget, gfx::kFormatA8R8G8B8, gfx::kPoolDefault, rt),
                  gfx::kOk);
        if (!*rt) return nullptr;
        gfx::Surface* surface = nullptr;
        (*rt)->GetSurfaceLevel(0, &surface);
        EXPECT_EQ(device->SetRenderTarget(0, surface), gfx::kOk);
        return surface;
    }

    void UseTexture(gfx::Texture* t, uint32_t filter, uint32_t address) {
        device->SetTexture(0, t);
        device->SetSamplerState(0, gfx::kSampMagFilter, filter);
        device->SetSamplerState(0, gfx::kSampMinFilter, filter);
        device->SetSamplerState(0, gfx::kSampAddressU, address);
        device->SetSamplerState(0, gfx::kSampAddressV, address);
        device->SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopModulate);
        device->SetTextureStageState(0, gfx::kTssColorArg1, gfx::kTaTexture);
        device->SetTextureStageState(0, gfx::kTssColorArg2, gfx::kTaDiffuse);
        device->SetTextureStageState(0, gfx::kTssAlphaOp, gfx::kTopModulate);
        device->SetTextureStageState(0, gfx::kTssAlphaArg1, gfx::kTaTexture);
        device->SetTextureStageState(0, gfx::kTssAlphaArg2, gfx::kTaDiffuse);
    }

    void AlphaBlend(bool on) {
        device->SetRenderState(gfx::kRsAlphaBlendEnable, on ? 1 : 0);
        device->SetRenderState(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
        device->SetRenderState(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);
    }

    gfx::Factory* factory = nullptr;
    gfx::Device* device = nullptr;
    gfx::PresentParameters params;
};

}  // namespace gfxtest
