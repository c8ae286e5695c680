// The direct span for opaque modulated textures works four pixels at a time; whatever
// the depth function, the filter, the addressing or where a span ends, its pictures and
// depth must agree to the bit with the general span's.

#include <string>

#include "platform/gfxutil/matrix.h"
#include "tests/platform/gfx/fixture3d.h"

namespace gfxtest {
namespace {

class DirectSpanTest : public Device3DTest {
protected:
    void SetUp() override {
        Device3DTest::SetUp();
        gfx::Matrix proj = gfxutil::MatrixPerspectiveFovLH(1.2f, 64.0f / 48.0f, 0.5f, 50.0f);
        device->SetTransform(gfx::kTransformProjection, &proj);
        ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, gfx::kFormatA8R8G8B8, gfx::kPoolManaged, &tex), gfx::kOk);
        for (uint32_t l = 0; l < tex->GetLevelCount(); ++l) {
            gfx::LockedRect lr;
            tex->LockRect(l, &lr, nullptr, 0);
            for (uint32_t y = 0; y < (16u >> l); ++y)
                for (uint32_t x = 0; x < (16u >> l); ++x)
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] =
                        (x * 53 + y * 7 + l * 90) % 256 << 24 | (x * 37 + y * 11 + l * 50) % 256 << 16 |
                        (x * 13) % 256 << 8 | (y * 29 + l * 70) % 256;
            tex->UnlockRect(l);
        }
    }
    void TearDown() override {
        if (tex) tex->Release();
        Device3DTest::TearDown();
    }

    // Two sloped sheets that pass through each other, so the second one's spans are cut
    // by the depth test in the middle of four-pixel blocks; colours and alpha vary over
    // both, texture coordinates wrap several times.
    void DrawScene() {
        std::vector<gfx::ColourVertex3D> v;
        auto quad = [&](float zNear, float zFar, float tilt, uint32_t c0, uint32_t c1, float uScale) {
            gfx::ColourVertex3D a = CV(-2.5f, -1.5f + tilt, zNear, c0, -1.3f, 0.2f);
            gfx::ColourVertex3D b = CV(2.5f, -1.5f - tilt, zFar, c1, 3.7f * uScale, 0.1f);
            gfx::ColourVertex3D c = CV(-2.5f, 1.5f + tilt, zFar, c1, -1.1f, 5.3f);
            gfx::ColourVertex3D d = CV(2.5f, 1.5f - tilt, zNear, c0, 3.9f * uScale, 5.9f);
            for (const auto& p : {a, c, b, b, c, d}) v.push_back(p);
        };
        quad(1.5f, 9.0f, 0.3f, 0xFFFF8040u, 0x80204080u, 1.0f);
        quad(8.0f, 1.2f, -0.2f, 0x40C0F0A0u, 0xFFFFFFFFu, 2.5f);
        ASSERT_EQ(Draw3D(gfx::kTriangleList, uint32_t(v.size() / 3), v), gfx::kOk);
    }

    // The picture after the scene and a flat probe sheet depth-tested against what the
    // scene stored, so a difference in the depth written shows too.
    std::vector<uint32_t> Render(bool general, uint32_t depthFunc, float clearDepth) {
        device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000u, clearDepth, 0);
        device->SetRenderState(gfx::kRsAlphaTestEnable, general ? 1 : 0);
        device->SetRenderState(gfx::kRsAlphaFunc, gfx::kCmpAlways);
        device->SetRenderState(gfx::kRsZFunc, depthFunc);
        DrawScene();
        device->SetRenderState(gfx::kRsZFunc, gfx::kCmpLess);
        std::vector<gfx::ColourVertex3D> probe = {CV(-3, -2, 4.0f, 0xFF00FF00u), CV(-3, 2, 4.0f, 0xFF00FF00u),
                                                  CV(3, -2, 4.0f, 0xFF00FF00u),  CV(3, -2, 4.0f, 0xFF00FF00u),
                                                  CV(-3, 2, 4.0f, 0xFF00FF00u),  CV(3, 2, 4.0f, 0xFF00FF00u)};
        device->SetRenderState(gfx::kRsZWriteEnable, 0);
        EXPECT_EQ(Draw3D(gfx::kTriangleList, 2, probe), gfx::kOk);
        device->SetRenderState(gfx::kRsZWriteEnable, 1);
        return Pixels();
    }

    gfx::Texture* tex = nullptr;
};

TEST_F(DirectSpanTest, AgreesWithTheGeneralSpanToTheBit) {
    struct Depth {
        uint32_t func;
        float clear;
    };
    const Depth depths[] = {{gfx::kCmpLessEqual, 1.0f},
                            {gfx::kCmpLess, 1.0f},
                            {gfx::kCmpGreater, 0.0f},
                            {gfx::kCmpNotEqual, 1.0f},
                            {gfx::kCmpAlways, 1.0f}};
    const uint32_t filters[] = {gfx::kFilterPoint, gfx::kFilterLinear};
    const uint32_t addresses[] = {gfx::kAddressWrap, gfx::kAddressMirror};  // masked and general samplers
    const uint32_t mipFilters[] = {gfx::kFilterNone, gfx::kFilterPoint};
    const uint32_t alphaOps[] = {gfx::kTopModulate, gfx::kTopSelectArg1};
    for (const Depth& depth : depths)
        for (uint32_t filter : filters)
            for (uint32_t address : addresses)
                for (uint32_t mip : mipFilters)
                    for (uint32_t alphaOp : alphaOps) {
                        SCOPED_TRACE("depth " + std::to_string(depth.func) + " filter " + std::to_string(filter) +
                                     " address " + std::to_string(address) + " mip " + std::to_string(mip) +
                                     " alpha op " + std::to_string(alphaOp));
                        UseTexture(tex, filter, address);
                        device->SetSamplerState(0, gfx::kSampMipFilter, mip);
                        device->SetTextureStageState(0, gfx::kTssAlphaOp, alphaOp);
                        std::vector<uint32_t> direct = Render(false, depth.func, depth.clear);
                        std::vector<uint32_t> general = Render(true, depth.func, depth.clear);
                        EXPECT_GT(Drawn(direct), 500);
                        ASSERT_EQ(direct, general);
                    }
}

}  // namespace
}  // namespace gfxtest
