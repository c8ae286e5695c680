// The faster 3D spans work four pixels at a time: the direct span for opaque modulated
// textures and the staged span for every other stage set-up. Whatever the depth function,
// the stage operations, the filter, the addressing, where a span ends or how many threads
// share the rows, their pictures and depth must agree to the bit with the general span's
// on one thread.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/pipeline3d/pipeline3d.h"
#include "platform/gfx/pipeline3d/shade3d.h"
#include "platform/gfxutil/matrix.h"
#include "tests/platform/gfx/fixture3d.h"

namespace gfxtest {
namespace {

// Fixture for the direct span: SetUp builds a perspective projection and a 16x16 mipmapped
// texture. Render draws the scene with either the general or the specialised span and returns the
// picture.
class DirectSpanTest : public Device3DTest {
protected:
    void SetUp() override {
        Device3DTest::SetUp();
        // Near 0.5 and far 50 enclose every depth the scene and probe use (1.2 to 9, and 4), so
        // nothing is clipped by them. The 64/48 aspect matches the window the pictures are
        // compared on.
        gfx::Matrix proj = gfxutil::MatrixPerspectiveFovLH(1.2f, 64.0f / 48.0f, 0.5f, 50.0f);
        device->SetTransform(gfx::kTransformProjection, &proj);
        // The loop below fills however many levels the texture reports, each level l being 16>>l
        // texels square.
        ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, gfx::kFormatA8R8G8B8, gfx::kPoolManaged, &tex), gfx::kOk);
        for (uint32_t l = 0; l < tex->GetLevelCount(); ++l) {
            gfx::LockedRect lr;
            tex->LockRect(l, &lr, nullptr, 0);
            // Each channel mixes x, y and the level differently, modulo 256, so neighbouring
            // texels and different levels never share a colour pattern and a wrong texel or level
            // pick changes the picture. For example, texel x=1, y=0 on level 0 gives alpha 53, red
            // 37, green 13 and blue 0.
            for (uint32_t y = 0; y < (16u >> l); ++y)
                for (uint32_t x = 0; x < (16u >> l); ++x)
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] =
                        (x * 53 + y * 7 + l * 90) % 256 << 24 | (x * 37 + y * 11 + l * 50) % 256 << 16 |
                        (x * 13) % 256 << 8 | (y * 29 + l * 70) % 256;
            // Each level is unlocked before the next is locked.
            tex->UnlockRect(l);
        }
    }
    // The texture is released before the base fixture tears down. The null check covers a failed
    // CreateTexture, after which tex stays null.
    void TearDown() override {
        if (tex) tex->Release();
        Device3DTest::TearDown();
    }

    // Two sloped sheets that pass through each other, so the second one's spans are cut
    // by the depth test in the middle of four-pixel blocks; colours and alpha vary over
    // both, texture coordinates wrap several times.
    void DrawScene() {
        // Both sheets go into one list and are drawn in a single call, so the second sheet is
        // depth-tested against the first within that draw.
        std::vector<gfx::ColourVertex3D> v;
        // Corners a and d sit at zNear and b and c at zFar, so each sheet slopes diagonally in
        // depth. Tilt raises the left edge and lowers the right. uScale stretches the coordinate
        // range on the right-hand corners only, so the two sheets wrap at different rates. Each
        // quad becomes the triangles a,c,b and b,c,d.
        auto quad = [&](float zNear, float zFar, float tilt, uint32_t c0, uint32_t c1, float uScale) {
            gfx::ColourVertex3D a = CV(-2.5f, -1.5f + tilt, zNear, c0, -1.3f, 0.2f);
            gfx::ColourVertex3D b = CV(2.5f, -1.5f - tilt, zFar, c1, 3.7f * uScale, 0.1f);
            gfx::ColourVertex3D c = CV(-2.5f, 1.5f + tilt, zFar, c1, -1.1f, 5.3f);
            gfx::ColourVertex3D d = CV(2.5f, 1.5f - tilt, zNear, c0, 3.9f * uScale, 5.9f);
            for (const auto& p : {a, c, b, b, c, d}) v.push_back(p);
        };
        // The first sheet recedes from 1.5 to 9 and the second runs the other way, from 8 to 1.2,
        // so their depths cross part-way across the window.
        quad(1.5f, 9.0f, 0.3f, 0xFFFF8040u, 0x80204080u, 1.0f);
        quad(8.0f, 1.2f, -0.2f, 0x40C0F0A0u, 0xFFFFFFFFu, 2.5f);
        // Twelve vertices give four triangles.
        ASSERT_EQ(Draw3D(gfx::kTriangleList, uint32_t(v.size() / 3), v), gfx::kOk);
    }

    // The picture after the scene and a flat probe sheet depth-tested against what the
    // scene stored, so a difference in the depth written shows too.
    std::vector<uint32_t> Render(bool general, uint32_t depthFunc, float clearDepth) {
        // The target is cleared to opaque black and depth to clearDepth. The test passes 0 with
        // the greater-than function, so the scene can pass the depth test at all.
        device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000u, clearDepth, 0);
        // The span choice covers the scene and the probe alike.
        gfx::test::UseSpecialisedSpans3D(!general);
        // The chosen depth function applies only to the scene. The probe always uses less-than, so
        // it reveals the depths the scene wrote.
        device->SetRenderState(gfx::kRsZFunc, depthFunc);
        DrawScene();
        device->SetRenderState(gfx::kRsZFunc, gfx::kCmpLess);
        // A green sheet at z 4 wider than the view: two triangles covering the window. It shows
        // wherever the scene stored a depth greater than its own.
        std::vector<gfx::ColourVertex3D> probe = {CV(-3, -2, 4.0f, 0xFF00FF00u), CV(-3, 2, 4.0f, 0xFF00FF00u),
                                                  CV(3, -2, 4.0f, 0xFF00FF00u),  CV(3, -2, 4.0f, 0xFF00FF00u),
                                                  CV(-3, 2, 4.0f, 0xFF00FF00u),  CV(3, 2, 4.0f, 0xFF00FF00u)};
        // With writes off, the probe leaves the depth buffer as the scene left it. Writes are
        // switched back on so the next Render's scene starts with them enabled.
        device->SetRenderState(gfx::kRsZWriteEnable, 0);
        EXPECT_EQ(Draw3D(gfx::kTriangleList, 2, probe), gfx::kOk);
        device->SetRenderState(gfx::kRsZWriteEnable, 1);
        // The specialised spans are switched back on so later draws in the fixture do not inherit
        // the general span.
        gfx::test::UseSpecialisedSpans3D(true);
        return Pixels();
    }

    // Created in SetUp and released in TearDown; left null if creation fails.
    gfx::Texture* tex = nullptr;
};

// Five depth set-ups times two filters, two addressing modes, two mip filters and two alpha
// operations give 80 combinations. Each is checked at every thread count in kThreadCounts.
TEST_F(DirectSpanTest, AgreesWithTheGeneralSpanToTheBit) {
    struct Depth {
        uint32_t func;
        float clear;
    };
    // Only the greater-than function is paired with a clear of 0, because with a clear of 1
    // nothing could pass it. Always ignores the stored depth, so every scene pixel is drawn.
    const Depth depths[] = {{gfx::kCmpLessEqual, 1.0f},
                            {gfx::kCmpLess, 1.0f},
                            {gfx::kCmpGreater, 0.0f},
                            {gfx::kCmpNotEqual, 1.0f},
                            {gfx::kCmpAlways, 1.0f}};
    const uint32_t filters[] = {gfx::kFilterPoint, gfx::kFilterLinear};
    const uint32_t addresses[] = {gfx::kAddressWrap, gfx::kAddressMirror};  // masked and general samplers
    const uint32_t mipFilters[] = {gfx::kFilterNone, gfx::kFilterPoint};
    // Modulate versus selecting the first argument alone changes the alpha the blend uses, so both
    // alpha paths of the span are covered.
    const uint32_t alphaOps[] = {gfx::kTopModulate, gfx::kTopSelectArg1};
    for (const Depth& depth : depths)
        for (uint32_t filter : filters)
            for (uint32_t address : addresses)
                for (uint32_t mip : mipFilters)
                    for (uint32_t alphaOp : alphaOps) {
                        SCOPED_TRACE("depth " + std::to_string(depth.func) + " filter " + std::to_string(filter) +
                                     " address " + std::to_string(address) + " mip " + std::to_string(mip) +
                                     " alpha op " + std::to_string(alphaOp));
                        // Stage state is set before rendering and stays the same for the reference
                        // and every threaded render.
                        UseTexture(tex, filter, address);
                        device->SetSamplerState(0, gfx::kSampMipFilter, mip);
                        device->SetTextureStageState(0, gfx::kTssAlphaOp, alphaOp);
                        // The reference picture is the general span on a single thread.
                        gfx::test::SetThreads3D(1);
                        std::vector<uint32_t> general = Render(true, depth.func, depth.clear);
                        for (int threads : kThreadCounts) {
                            gfx::test::SetThreads3D(threads, 1);
                            std::vector<uint32_t> direct = Render(false, depth.func, depth.clear);
                            // More than 500 drawn pixels are required, so two empty pictures
                            // cannot agree trivially.
                            EXPECT_GT(Drawn(direct), 500);
                            // ASSERT stops the test at the first mismatching combination rather
                            // than flooding the log.
                            ASSERT_EQ(direct, general) << threads << " threads";
                        }
                    }
}

}  // namespace
}  // namespace gfxtest

namespace gfxtest {
namespace {

// A vertex with a specular colour and two different texture-coordinate pairs.
struct SpecularVertex {
    // Field order matches the flag order in kFvfSpecularVertex: position, diffuse, specular, then
    // coordinate sets 0 and 1.
    float x, y, z;
    uint32_t diffuse, specular;
    float u0, v0, u1, v1;
};
// Apply sets this format, so the vertex lists built below are read with this layout.
constexpr uint32_t kFvfSpecularVertex = gfx::kFvfXyz | gfx::kFvfDiffuse | gfx::kFvfSpecular | gfx::kFvfTex2;

// One texture stage's colour and alpha operations with two arguments each. textured decides
// whether Apply binds that stage's texture or null.
struct StageCase {
    uint32_t colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2;
    bool textured;
};

// One state set-up of the table: two stages (a disabled colour operation ends the list)
// and how the pixels are filtered, shaded, tested and composited.
struct StagedCase {
    const char* name;
    StageCase stage0, stage1;
    // Trilinear filtering with wrapping is the default, and cases override only what they test.
    uint32_t filter = gfx::kFilterLinear, mipFilter = gfx::kFilterLinear, address = gfx::kAddressWrap;
    float lodBias = 0.0f;
    // A value of 1 makes sampling skip the most detailed level, as in the flat-shaded and
    // not-equal cases.
    uint32_t maxMipLevel = 0;
    bool flat = false, specular = false, alphaTest = false;
    // Apply enables blending only when this pair differs from One/Zero, so cases that keep the
    // defaults are drawn opaque. A mask of 0xF writes all four channels; 0xB clears one of the
    // four bits.
    uint32_t srcBlend = gfx::kBlendOne, destBlend = gfx::kBlendZero, writeMask = 0xF;
    // The test clears depth to 0 for greater-or-equal and to 1 for every other function.
    uint32_t zFunc = gfx::kCmpLessEqual;
    bool zWrite = true;
};

// Short argument names keep the table rows on a line or two.
constexpr uint32_t kTex = gfx::kTaTexture, kDif = gfx::kTaDiffuse, kCur = gfx::kTaCurrent, kFac = gfx::kTaTFactor;
// The colour is texture times diffuse and the alpha is texture times the current value, with a
// texture bound.
constexpr StageCase kModulateTexture{gfx::kTopModulate, kTex, kDif, gfx::kTopModulate, kTex, kCur, true};
// Texture times the previous stage's result in both colour and alpha: a detail texture laid over
// stage 0.
constexpr StageCase kDetail{gfx::kTopModulate, kTex, kCur, gfx::kTopModulate, kTex, kCur, true};
// A disabled colour operation; per the table's rule, the stage list ends here and no texture is
// bound.
constexpr StageCase kOff{gfx::kTopDisable, kTex, kCur, gfx::kTopDisable, kTex, kCur, false};

// Ten set-ups: the first six exercise the general staged path, and the last four the eight-pixel
// span's set-ups plus one that misses the direct span only through its alpha test.
const StagedCase kStagedCases[] = {
    {.name = "colour and detail textures, trilinear, blended",
     .stage0 = kModulateTexture,
     .stage1 = kDetail,
     .srcBlend = gfx::kBlendSrcAlpha,
     .destBlend = gfx::kBlendInvSrcAlpha},
    {.name = "modulate 2x and 4x, select alpha, point sampled, opaque",
     .stage0 = {gfx::kTopModulate2x, kTex, kDif, gfx::kTopSelectArg1, kTex, kDif, true},
     .stage1 = {gfx::kTopModulate4x, kTex, kCur, gfx::kTopSelectArg2, kTex, kCur, true},
     .filter = gfx::kFilterPoint,
     .mipFilter = gfx::kFilterPoint},
    {.name = "factor, complement and alpha replicate, mirrored, biased",
     .stage0 = {gfx::kTopAdd, kTex, kFac, gfx::kTopBlendTextureAlpha, kDif, kFac, true},
     .stage1 = {gfx::kTopModulate, kTex | gfx::kTaComplement, kCur | gfx::kTaAlphaReplicate, gfx::kTopSubtract, kCur,
                kTex | gfx::kTaComplement, true},
     .address = gfx::kAddressMirror,
     .lodBias = 0.7f,
     .srcBlend = gfx::kBlendDestColor,
     .destBlend = gfx::kBlendSrcColor},
    {.name = "signed adds and smooth add, no texture on the second stage, specular",
     .stage0 = {gfx::kTopAddSigned, kTex, kDif, gfx::kTopAddSigned2x, kTex, kDif, true},
     .stage1 = {gfx::kTopAddSmooth, kTex, kCur, gfx::kTopBlendDiffuseAlpha, kCur, kFac, false},
     .specular = true,
     .zFunc = gfx::kCmpGreaterEqual},
    {.name = "flat shaded, alpha tested, clamped, most detailed level skipped",
     .stage0 = {gfx::kTopBlendDiffuseAlpha, kTex, kFac, gfx::kTopModulate, kTex, kDif, true},
     .stage1 = kOff,
     .address = gfx::kAddressClamp,
     .maxMipLevel = 1,
     .flat = true,
     .alphaTest = true,
     .writeMask = 0xB},
    {.name = "diffuse only, no depth writes",
     .stage0 = {gfx::kTopSelectArg2, kTex, kDif, gfx::kTopSelectArg2, kTex, kDif, true},
     .stage1 = kOff,
     .zFunc = gfx::kCmpLess,
     .zWrite = false},
    // The set-ups the eight-pixel span takes (two modulating wrapped textures, stored or
    // blended in place): each filter and mip choice, the level picks with and without a
    // bias, depth functions and writes.
    {.name = "colour and detail textures, opaque, point sampled and biased",
     .stage0 = kModulateTexture,
     .stage1 = kDetail,
     .filter = gfx::kFilterPoint,
     .mipFilter = gfx::kFilterPoint,
     .lodBias = -0.6f,
     .zFunc = gfx::kCmpLess},
    {.name = "both textures by diffuse, bilinear without mips, no depth writes",
     .stage0 = kModulateTexture,
     .stage1 = {gfx::kTopModulate, kTex, kDif, gfx::kTopModulate, kTex, kDif, true},
     .mipFilter = gfx::kFilterNone,
     .zFunc = gfx::kCmpGreaterEqual,
     .zWrite = false},
    {.name = "colour and detail textures, most detailed level skipped, not-equal depth",
     .stage0 = kModulateTexture,
     .stage1 = kDetail,
     .maxMipLevel = 1,
     .zFunc = gfx::kCmpNotEqual},
    {.name = "one modulated stage, alpha tested (the direct span's set-up but for the test)",
     .stage0 = kModulateTexture,
     .stage1 = kOff,
     .filter = gfx::kFilterPoint,
     .mipFilter = gfx::kFilterNone,
     .alphaTest = true},
};

// Fixture for the staged span: two random textures, Apply turns a table case into device state,
// three generators build vertex lists, and Render returns picture and depth.
class StagedSpanTest : public Device3DTest {
protected:
    void SetUp() override {
        Device3DTest::SetUp();
        gfx::Matrix proj = gfxutil::MatrixPerspectiveFovLH(1.2f, 64.0f / 48.0f, 0.5f, 50.0f);
        device->SetTransform(gfx::kTransformProjection, &proj);
        // A 32-texel texture for stage 0 and an 8-texel one for stage 1 give the stages different
        // level counts. Their different seeds give them different contents.
        textures[0] = MakeTexture(32, 1);
        textures[1] = MakeTexture(8, 2);
    }
    void TearDown() override {
        for (gfx::Texture* t : textures)
            if (t) t->Release();
        // These switches are global. A failed ASSERT returns mid-loop with AVX2 possibly off, so
        // resetting them here keeps that from reaching later tests.
        gfx::test::UseSpecialisedSpans3D(true);
        gfx::test::UseAvx2(true);
        Device3DTest::TearDown();
    }

    // Returns null if creation fails. EXPECT rather than ASSERT is needed because this function
    // returns a value, and the loop's t check then skips the fill.
    gfx::Texture* MakeTexture(uint32_t size, uint32_t seed) {
        gfx::Texture* t = nullptr;
        EXPECT_EQ(device->CreateTexture(size, size, 0, 0, gfx::kFormatA8R8G8B8, gfx::kPoolManaged, &t), gfx::kOk);
        // A fixed seed makes every run produce the same texels, so the reference and the fast
        // render sample identical data.
        std::mt19937 rng(seed);
        for (uint32_t l = 0; t && l < t->GetLevelCount(); ++l) {
            gfx::LockedRect lr;
            t->LockRect(l, &lr, nullptr, 0);
            // Levels below 1x1 are kept at one texel by the max, e.g. level 5 of a 32 texture is
            // 1x1.
            for (uint32_t y = 0; y < std::max(1u, size >> l); ++y)
                for (uint32_t x = 0; x < std::max(1u, size >> l); ++x)
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] = uint32_t(rng());
            t->UnlockRect(l);
        }
        return t;
    }

    // Both stages get the same sampler settings. Stage i reads coordinate set i, and an untextured
    // stage gets null.
    void Apply(const StagedCase& c) {
        const StageCase* stages[2] = {&c.stage0, &c.stage1};
        for (uint32_t i = 0; i < 2; ++i) {
            const StageCase& s = *stages[i];
            device->SetTexture(i, s.textured ? textures[i] : nullptr);
            device->SetTextureStageState(i, gfx::kTssTexCoordIndex, i);
            device->SetTextureStageState(i, gfx::kTssColorOp, s.colourOp);
            device->SetTextureStageState(i, gfx::kTssColorArg1, s.colourArg1);
            device->SetTextureStageState(i, gfx::kTssColorArg2, s.colourArg2);
            device->SetTextureStageState(i, gfx::kTssAlphaOp, s.alphaOp);
            device->SetTextureStageState(i, gfx::kTssAlphaArg1, s.alphaArg1);
            device->SetTextureStageState(i, gfx::kTssAlphaArg2, s.alphaArg2);
            device->SetSamplerState(i, gfx::kSampMinFilter, c.filter);
            device->SetSamplerState(i, gfx::kSampMagFilter, c.filter);
            device->SetSamplerState(i, gfx::kSampMipFilter, c.mipFilter);
            device->SetSamplerState(i, gfx::kSampAddressU, c.address);
            device->SetSamplerState(i, gfx::kSampAddressV, c.address);
            uint32_t bias;
            // The bias state carries a 32-bit value, so the float's bits are copied rather than
            // converted. -0.6f would otherwise truncate to 0 and the bias would be lost.
            std::memcpy(&bias, &c.lodBias, 4);
            device->SetSamplerState(i, gfx::kSampMipMapLodBias, bias);
            device->SetSamplerState(i, gfx::kSampMaxMipLevel, c.maxMipLevel);
        }
        // The factor the kFac arguments read. It is the same for every case.
        device->SetRenderState(gfx::kRsTextureFactor, 0x9040C0E0u);
        device->SetRenderState(gfx::kRsShadeMode, c.flat ? gfx::kShadeFlat : 2);
        device->SetRenderState(gfx::kRsSpecularEnable, c.specular ? 1 : 0);
        device->SetRenderState(gfx::kRsAlphaTestEnable, c.alphaTest ? 1 : 0);
        // When enabled, the alpha test passes only pixels whose alpha exceeds 0x30.
        device->SetRenderState(gfx::kRsAlphaFunc, gfx::kCmpGreater);
        device->SetRenderState(gfx::kRsAlphaRef, 0x30);
        // Blending is turned on only for a non-default pair, so opaque cases take the unblended
        // path.
        device->SetRenderState(gfx::kRsAlphaBlendEnable,
                               c.srcBlend != gfx::kBlendOne || c.destBlend != gfx::kBlendZero);
        device->SetRenderState(gfx::kRsSrcBlend, c.srcBlend);
        device->SetRenderState(gfx::kRsDestBlend, c.destBlend);
        device->SetRenderState(gfx::kRsColorWriteEnable, c.writeMask);
        device->SetRenderState(gfx::kRsZFunc, c.zFunc);
        device->SetRenderState(gfx::kRsZWriteEnable, c.zWrite ? 1 : 0);
        // Matches SpecularVertex, so the lists from the generators below are read correctly.
        device->SetFVF(kFvfSpecularVertex);
    }

    // Overlapping triangles of every size and slant, some through the near plane, with
    // texture coordinates far outside 0..1 and both mip extremes.
    static std::vector<SpecularVertex> Triangles(uint32_t seed) {
        // Each of the 60 triangles has random corners within size of a centre. z can fall to 1-3 =
        // -2, which lies behind the 0.5 near plane. uvScale up to 30 puts coordinates near ±60.
        std::mt19937 rng(seed);
        auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        std::vector<SpecularVertex> v;
        for (int t = 0; t < 60; ++t) {
            float cx = real(-3, 3), cy = real(-2, 2), cz = real(1, 12), size = real(0.05f, 3);
            float uvScale = real(0.1f, 30);
            for (int k = 0; k < 3; ++k) {
                float u = real(-2, 2) * uvScale, w = real(-2, 2) * uvScale;
                // The second pair is an affine change of the first, so both stages have different
                // gradients and footprints. Diffuse and specular are random 32-bit colours, alpha
                // included.
                v.push_back({cx + real(-size, size), cy + real(-size, size), cz + real(-size, size), uint32_t(rng()),
                             uint32_t(rng()), u, w, u * 2.7f + 0.3f, w * -1.9f});
            }
        }
        return v;
    }

    // Piles of triangles a few pixels across around a dozen points, at depths that
    // interleave: rows of a pixel or two, and pixels drawn again by the triangles after.
    static std::vector<SpecularVertex> Piles(uint32_t seed) {
        // 400 triangles within ±0.4 across and ±1 deep of one of twelve centres at z 4 to 8.
        std::mt19937 rng(seed);
        auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        std::vector<SpecularVertex> v;
        float centres[12][3];
        for (auto& c : centres) c[0] = real(-3, 3), c[1] = real(-2, 2), c[2] = real(4, 8);
        for (int t = 0; t < 400; ++t) {
            // 400 triangles at 34 per pile fill piles 0 to 11. The last pile gets 400 - 11*34 = 26
            // triangles.
            const float* c = centres[t / 34];  // one pile after the other
            float uvScale = real(0.1f, 30);
            for (int k = 0; k < 3; ++k) {
                float u = real(-2, 2) * uvScale, w = real(-2, 2) * uvScale;
                v.push_back({c[0] + real(-0.4f, 0.4f), c[1] + real(-0.4f, 0.4f), c[2] + real(-1, 1), uint32_t(rng()),
                             uint32_t(rng()), u, w, u * 2.7f + 0.3f, w * -1.9f});
            }
        }
        return v;
    }

    // Slivers a pixel wide in front of a receding, turned floor whose levels change every
    // few pixels: where the slivers hide the floor, its rows are broken and the pixels its
    // footprints are taken at move.
    static std::vector<SpecularVertex> HiddenFloor(uint32_t seed) {
        std::mt19937 rng(seed);
        auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        std::vector<SpecularVertex> v;
        // Each sliver is a base 0.03 wide at its corner plus an apex leaning up to 0.3 sideways
        // and up to 2 high. It sits at z 2 to 3, always in front of most of the floor. Its texture
        // coordinates are all zero.
        for (int t = 0; t < 120; ++t) {
            float x = real(-3, 3), y = real(-2, 2), z = real(2, 3), height = real(0.2f, 2), lean = real(-0.3f, 0.3f);
            const float corners[3][2] = {{0, 0}, {0.03f, 0}, {lean, height}};
            for (const auto& corner : corners)
                v.push_back({x + corner[0], y + corner[1], z, uint32_t(rng()), uint32_t(rng()), 0, 0, 0, 0});
        }
        // Turning the coordinates by 0.2 to 1.2 radians makes the floor's rows cross texels
        // slantwise, so u and v change along each row.
        const float turn = real(0.2f, 1.2f), c = std::cos(turn), s = std::sin(turn);
        auto floor = [&](float x, float z) {
            float u = (x * c - z * s) * 0.6f, w = (x * s + z * c) * 0.6f;
            return SpecularVertex{x, -1.5f, z, 0xFFC0A080u, 0xFF000000u, u, w, u * 2.7f + 0.3f, w * -1.9f};
        };
        // Two triangles spanning x -20 to 20 and z 0.6 to 45, drawn after the slivers so the depth
        // test cuts the floor's rows around them.
        for (const SpecularVertex& corner :
             {floor(-20, 0.6f), floor(20, 0.6f), floor(20, 45), floor(-20, 0.6f), floor(20, 45), floor(-20, 45)})
            v.push_back(corner);
        return v;
    }

    // The picture and the depth buffer after the triangles.
    std::pair<std::vector<uint32_t>, std::vector<uint16_t>> Render(const std::vector<SpecularVertex>& v, bool general,
                                                                   float clearDepth) {
        // The clear colour is the one Drawn is given in the test, so pixels left at it count as
        // undrawn.
        device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0x80405060u, clearDepth, 0);
        gfx::test::UseSpecialisedSpans3D(!general);
        EXPECT_EQ(Draw3D(gfx::kTriangleList, uint32_t(v.size() / 3), v), gfx::kOk);
        // Reset before the read-back so a failure below does not leave the general span selected.
        gfx::test::UseSpecialisedSpans3D(true);
        // Depth is read as 16 bits per pixel. Rows are copied one at a time because the surface's
        // pitch may exceed kW*2 bytes.
        std::vector<uint16_t> depth(kW * kH);
        gfx::Surface* surface = nullptr;
        EXPECT_EQ(device->GetDepthStencilSurface(&surface), gfx::kOk);
        gfx::LockedRect lr;
        if (surface && surface->LockRect(&lr, nullptr, 0) == gfx::kOk) {
            for (uint32_t y = 0; y < kH; ++y)
                std::memcpy(&depth[y * kW], static_cast<uint8_t*>(lr.bits) + y * lr.pitch, kW * 2);
            surface->UnlockRect();
        }
        // Released after unlocking.
        if (surface) surface->Release();
        return {Pixels(), depth};
    }

    // Starts null, so TearDown skips any texture that failed to be created.
    gfx::Texture* textures[2] = {};
};

// With AVX2 on, the eight-pixel form takes the set-ups it can; off, the four-pixel form
// takes them all.
TEST_F(StagedSpanTest, AgreesWithTheGeneralSpanToTheBit) {
    // 2 instruction sets times 10 cases times 5 vertex lists, each checked on one thread for the
    // reference and at every count in kThreadCounts.
    for (bool avx2 : {true, false})
        for (const StagedCase& c : kStagedCases) {
            SCOPED_TRACE(std::string(c.name) + (avx2 ? ", AVX2" : ", SSE2"));
            gfx::test::UseAvx2(avx2);
            Apply(c);
            // A clear of 0 lets greater-or-equal pass. Every other case's function can pass
            // against 1.
            float clearDepth = c.zFunc == gfx::kCmpGreaterEqual ? 0.0f : 1.0f;
            for (uint32_t seed = 1; seed <= 5; ++seed) {
                // Seeds 1 to 3 give scattered triangles, seed 4 the piles and seed 5 the hidden
                // floor.
                std::vector<SpecularVertex> v = seed <= 3   ? Triangles(seed)
                                                : seed == 4 ? Piles(seed)
                                                            : HiddenFloor(seed);
                gfx::test::SetThreads3D(1);
                auto general = Render(v, true, clearDepth);
                for (int threads : kThreadCounts) {
                    gfx::test::SetThreads3D(threads, 1);
                    auto fast = Render(v, false, clearDepth);
                    // Piles and the floor need only 100 drawn pixels, against 500 for the
                    // scattered triangles.
                    EXPECT_GT(Drawn(fast.first, 0x80405060u), seed <= 3 ? 500 : 100);
                    ASSERT_EQ(fast.first, general.first) << "seed " << seed << ", " << threads << " threads";
                    // Depth is compared too, since a wrong depth write can leave the picture
                    // unchanged.
                    ASSERT_EQ(fast.second, general.second) << "seed " << seed << ", " << threads << " threads";
                }
            }
        }
}

}  // namespace
}  // namespace gfxtest

namespace gfxtest {
namespace {

// The eight-pixel span works its set-up out straight from the vertices; every value it
// reads must be the one the planes give, to the bit, for triangles of any shape and values
// of any size.
TEST(WideSpanSetup, AgreesWithThePlanesToTheBit) {
    // MakeWideSpanSetup needs AVX2, so without it there is nothing to compare.
    if (!gfx::HaveAvx2()) GTEST_SKIP() << "no AVX2";
    // Two stages reading coordinate sets 0 and 1; all other set-up fields keep their defaults.
    gfx::Setup3D setup;
    setup.draw.stageCount = 2;
    setup.plan.stages[0].set = 0;
    setup.plan.stages[1].set = 1;
    std::mt19937 rng(7);
    auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    // Magnitudes from 1e-3 to 1e6 test rounding at both extremes.
    const float scales[] = {1e-3f, 1.0f, 300.0f, 1e6f};
    for (int t = 0; t < 400; ++t) {
        gfx::ScreenVertex v[3];
        float xs[3], ys[3];
        // On every fourth triangle, 1e6 * 0.01 adds 1e4, so vertices land far off screen. The
        // largest value, about (800+1e4)*256 ≈ 2.8e6, still fits an int.
        const float size = scales[t % 4] * 0.01f + real(0.5f, 40.0f);
        for (int k = 0; k < 3; ++k) {
            // Pixels on the rasteriser's 1/256 grid, as it hands them over.
            xs[k] = float(int(real(0, 800) * 256 + real(-size, size) * 256)) / 256.0f;
            ys[k] = float(int(real(0, 600) * 256 + real(-size, size) * 256)) / 256.0f;
            v[k].z = real(0, 1);
            v[k].rhw = real(1e-3f, 2.0f);
            // Each vertex of a triangle takes its scale from a different entry, so one triangle
            // mixes tiny and huge values.
            for (float& a : v[k].a) a = real(-1, 1) * scales[(t + k) % 4];
        }
        const gfx::ScreenVertex* vertices[3] = {&v[0], &v[1], &v[2]};
        // The reference goes through the planes and the general staged set-up. Needs is left
        // default-constructed.
        gfx::Planes planes;
        gfx::PlanesOf(vertices, xs, ys, &planes);
        gfx::StagedSpanSetup expected, actual;
        gfx::Needs needs;
        gfx::MakeStagedSpanSetup(setup, needs, planes, &expected);
        // The wide set-up is built straight from the vertices and pixel positions, with no planes.
        gfx::MakeWideSpanSetup(setup, vertices, xs, ys, &actual);
        SCOPED_TRACE("triangle " + std::to_string(t));
        // Compares only the first lanes and does it with memcmp, so +0 against -0 or differing NaN
        // bits count as mismatches.
        auto same = [](__m128 a, __m128 b, int lanes) {
            alignas(16) float x[4], y[4];
            _mm_store_ps(x, a);
            _mm_store_ps(y, b);
            return std::memcmp(x, y, sizeof(float) * size_t(lanes)) == 0;
        };
        EXPECT_TRUE(same(actual.zquv, expected.zquv, 4));
        EXPECT_TRUE(same(actual.zquvDx, expected.zquvDx, 4));
        EXPECT_TRUE(same(actual.zquvDy, expected.zquvDy, 4));
        // The second coordinate set fills only two lanes, so only those are compared.
        EXPECT_TRUE(same(actual.uv1, expected.uv1, 2));
        EXPECT_TRUE(same(actual.uv1Dx, expected.uv1Dx, 2));
        EXPECT_TRUE(same(actual.uv1Dy, expected.uv1Dy, 2));
        EXPECT_TRUE(same(actual.colour, expected.colour, 4));
        EXPECT_TRUE(same(actual.colourDx, expected.colourDx, 4));
        EXPECT_TRUE(same(actual.colourDy, expected.colourDy, 4));
        // The scalar footprint and origin values are packed in the same order as the reference, so
        // one memcmp checks all twelve bit for bit.
        const float footprint[] = {actual.dU[0],   actual.dU[1],   actual.dV[0],   actual.dV[1],
                                   actual.dUdy[0], actual.dUdy[1], actual.dVdy[0], actual.dVdy[1],
                                   actual.dq,      actual.dqdy,    actual.x0,      actual.y0};
        const float reference[] = {expected.dU[0],   expected.dU[1],   expected.dV[0],   expected.dV[1],
                                   expected.dUdy[0], expected.dUdy[1], expected.dVdy[0], expected.dVdy[1],
                                   expected.dq,      expected.dqdy,    expected.x0,      expected.y0};
        EXPECT_EQ(0, std::memcmp(footprint, reference, sizeof footprint));
    }
}

}  // namespace
}  // namespace gfxtest
