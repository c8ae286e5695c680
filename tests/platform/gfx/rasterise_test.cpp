// Coverage rules: pixel centres on integers, top-left fill, diamond-exit lines, and the
// fast rectangle path giving the same pixels as the general rasteriser.

#include <random>

#include "platform/gfx/pixel_ops.h"
#include "tests/platform/gfx/gfx_fixture.h"

using namespace gfxtest;
using gfx::TLVertex;

namespace {

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
};

Box Covered(const std::vector<uint32_t>& p, uint32_t w, uint32_t background = 0xFF000000u) {
    Box b;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == background) continue;
        int x = int(i % w), y = int(i / w);
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
        ++b.count;
    }
    return b;
}

}  // namespace

TEST_F(DeviceTest, QuadCoversPixelsFromItsLeftTopUpToButNotIncludingRightBottom) {
    // 84..116 of the 800x600 screen, shifted into our small target: 20..52 covers 20..51.
    ASSERT_EQ(Quad(20, 10, 52, 42, 0xFFFF0000u), gfx::kOk);
    Box b = Covered(Pixels(), kW);
    EXPECT_EQ(b.x0, 20);
    EXPECT_EQ(b.x1, 51);
    EXPECT_EQ(b.y0, 10);
    EXPECT_EQ(b.y1, 41);
    EXPECT_EQ(b.count, 32 * 32);
}

TEST_F(DeviceTest, GouraudQuadTakesTheGeneralPathWithTheSameCoverage) {
    // Different vertex colours keep the rectangle away from the fast path.
    ASSERT_EQ(Draw(gfx::kTriangleStrip, 2,
                   {V(20, 42, 0xFFFF0000u), V(20, 10, 0xFF00FF00u), V(52, 42, 0xFF0000FFu), V(52, 10, 0xFFFFFFFFu)}),
              gfx::kOk);
    auto p = Pixels();
    Box b = Covered(p, kW);
    EXPECT_EQ(b.x0, 20);
    EXPECT_EQ(b.x1, 51);
    EXPECT_EQ(b.y0, 10);
    EXPECT_EQ(b.y1, 41);
    EXPECT_EQ(b.count, 32 * 32);
    // Colour at a vertex pixel is the vertex colour; halfway along the top edge it is mixed.
    EXPECT_EQ(At(p, 20, 10), 0xFF00FF00u);
    uint32_t mid = At(p, 36, 10);
    EXPECT_NEAR(int(mid >> 8 & 0xFF), 255, 1);
    EXPECT_NEAR(int(mid >> 16 & 0xFF), 128, 2);
}

TEST_F(DeviceTest, SharedEdgesAreBlendedOnce) {
    AlphaBlend(true);
    // A tilted square as a fan of four triangles around its centre: every inner edge is shared.
    ASSERT_EQ(Draw(gfx::kTriangleFan, 4,
                   {V(32, 24, 0x80FFFFFFu), V(32, 4, 0x80FFFFFFu), V(52, 24, 0x80FFFFFFu), V(32, 44, 0x80FFFFFFu),
                    V(12, 24, 0x80FFFFFFu), V(32, 4, 0x80FFFFFFu)}),
              gfx::kOk);
    auto p = Pixels();
    int covered = 0;
    for (uint32_t c : p) {
        if (c == 0xFF000000u) continue;
        ++covered;
        ASSERT_EQ(c & 0xFFFFFF, 0x808080u) << "a pixel blended twice or partly";
    }
    EXPECT_GT(covered, 700);
}

TEST_F(DeviceTest, CullingFollowsWindingAndCullMode) {
    std::vector<TLVertex> clockwise = {V(10, 10), V(30, 10), V(10, 30)};
    std::vector<TLVertex> counter = {V(10, 10), V(10, 30), V(30, 10)};
    ASSERT_EQ(Draw(gfx::kTriangleList, 1, counter), gfx::kOk);
    EXPECT_EQ(Covered(Pixels(), kW).count, 0);  // the default culls counter-clockwise
    ASSERT_EQ(Draw(gfx::kTriangleList, 1, clockwise), gfx::kOk);
    int drawn = Covered(Pixels(), kW).count;
    EXPECT_GT(drawn, 150);
    device->Clear(0, nullptr, gfx::kClearTarget, 0xFF000000u, 1.0f, 0);
    device->SetRenderState(gfx::kRsCullMode, gfx::kCullNone);
    ASSERT_EQ(Draw(gfx::kTriangleList, 1, counter), gfx::kOk);
    EXPECT_EQ(Covered(Pixels(), kW).count, drawn);
}

struct LineCase {
    float x0, y0, x1, y1;
    bool lastPixel;
    std::vector<std::pair<int, int>> pixels;
};

TEST_F(DeviceTest, LinesFollowTheDiamondExitRule) {
    const LineCase cases[] = {
        {10, 5, 14, 5, false, {{10, 5}, {11, 5}, {12, 5}, {13, 5}}},
        {10, 5, 14, 5, true, {{10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}}},
        {14, 5, 10, 5, false, {{14, 5}, {13, 5}, {12, 5}, {11, 5}}},
        {3, 2, 3, 5, false, {{3, 2}, {3, 3}, {3, 4}}},
        {0, 0, 3, 3, false, {{0, 0}, {1, 1}, {2, 2}}},
        {0, 0, 4, 2, false, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
        {7, 7, 7, 7, false, {}},
        {7, 7, 7, 7, true, {{7, 7}}},
    };
    // One colour, and a colour ramp (which is interpolated per pixel): the same pixels.
    for (uint32_t endColour : {0xFFFFFFFFu, 0xFF808080u})
        for (const LineCase& c : cases) {
            device->Clear(0, nullptr, gfx::kClearTarget, 0xFF000000u, 1.0f, 0);
            device->SetRenderState(gfx::kRsLastPixel, c.lastPixel ? 1 : 0);
            ASSERT_EQ(Draw(gfx::kLineList, 1, {V(c.x0, c.y0), V(c.x1, c.y1, endColour)}), gfx::kOk);
            auto p = Pixels();
            for (auto [x, y] : c.pixels)
                EXPECT_NE(At(p, x, y), 0xFF000000u)
                    << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1 << " at " << x << "," << y;
            EXPECT_EQ(At(p, int(c.x0), int(c.y0)), c.pixels.empty() ? 0xFF000000u : 0xFFFFFFFFu);
            EXPECT_EQ(Covered(p, kW).count, int(c.pixels.size()))
                << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
        }
}

TEST_F(DeviceTest, LineStripOutlineDrawsEachCornerOnceAndADegenerateOneAsOnePixel) {
    AlphaBlend(true);
    auto outline = [&](float x, float y, float x2, float y2) {
        return Draw(gfx::kLineStrip, 4,
                    {V(x, y, 0x80FFFFFFu), V(x2, y, 0x80FFFFFFu), V(x2, y2, 0x80FFFFFFu), V(x, y2, 0x80FFFFFFu),
                     V(x, y, 0x80FFFFFFu)});
    };
    device->SetRenderState(gfx::kRsLastPixel, 0);
    ASSERT_EQ(outline(10, 10, 19, 15), gfx::kOk);
    auto p = Pixels();
    Box b = Covered(p, kW);
    EXPECT_EQ(b.count, 2 * 10 + 2 * 4);
    for (uint32_t c : p)
        if (c != 0xFF000000u) {
            ASSERT_EQ(c & 0xFFFFFF, 0x808080u);
        }

    device->Clear(0, nullptr, gfx::kClearTarget, 0xFF000000u, 1.0f, 0);
    device->SetRenderState(gfx::kRsLastPixel, 1);
    ASSERT_EQ(outline(10, 10, 10, 10), gfx::kOk);
    p = Pixels();
    EXPECT_EQ(Covered(p, kW).count, 1);
    EXPECT_EQ(At(p, 10, 10) & 0xFFFFFF, 0x808080u);
}

TEST_F(DeviceTest, PointsLightThePixelWhoseCentreTheyCover) {
    ASSERT_EQ(Draw(gfx::kPointList, 4, {V(10, 10), V(20.5f, 5.5f), V(-3, 4), V(70, 4)}), gfx::kOk);
    auto p = Pixels();
    EXPECT_EQ(At(p, 10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(At(p, 20, 5), 0xFFFFFFFFu);
    EXPECT_EQ(Covered(p, kW).count, 2);  // the two outside the target are dropped
}

TEST_F(DeviceTest, ViewportClipsEveryPrimitive) {
    gfx::Viewport vp{8, 8, 16, 16, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&vp), gfx::kOk);
    Quad(0, 0, 64, 48);
    Draw(gfx::kLineList, 1, {V(0, 30), V(64, 30)});
    Box b = Covered(Pixels(), kW);
    EXPECT_EQ(b.x0, 8);
    EXPECT_EQ(b.y0, 8);
    EXPECT_EQ(b.x1, 23);
    EXPECT_EQ(b.y1, 23);
    EXPECT_EQ(b.count, 256);
}

TEST_F(DeviceTest, FastRectanglePathMatchesTheGeneralRasteriser) {
    std::vector<uint32_t> texels(16 * 8);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint32_t(i * 0x9E3779B1u) | (i % 3 == 0 ? 0xFF000000u : 0);
    gfx::Texture* tex = MakeTexture(16, 8, texels);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-6.0f, 60.0f), size(1.0f, 40.0f), uv(-1.5f, 2.5f);
    const uint32_t colours[] = {0xFFFFFFFFu, 0x80FF8040u, 0xFF102030u};
    for (int round = 0; round < 120; ++round) {
        uint32_t filter = round % 2 ? gfx::kFilterLinear : gfx::kFilterPoint;
        uint32_t address = round % 3 == 0 ? gfx::kAddressWrap : gfx::kAddressClamp;
        bool textured = round % 5 != 4;
        float l = pos(rng), t = pos(rng);
        float r = l + size(rng), b = t + size(rng);
        if (round % 4 == 0) {  // whole pixels, as the engine mostly draws
            l = float(int(l));
            t = float(int(t));
            r = float(int(r));
            b = float(int(b));
        }
        float u0 = uv(rng), v0 = uv(rng), u1 = uv(rng), v1 = uv(rng);
        uint32_t c = colours[round % 3];
        UseTexture(textured ? tex : nullptr, filter, address);
        AlphaBlend(round % 2 == 0);

        std::vector<TLVertex> q = {V(l, b, c, u0, v1), V(l, t, c, u0, v0), V(r, b, c, u1, v1), V(r, t, c, u1, v0)};
        TwoWays drawn = DrawTwoWays(q, 0xFF204060u);
        ASSERT_EQ(drawn.fast, drawn.general)
            << "round " << round << " filter " << filter << " quad " << l << "," << t << " " << r << "," << b;
    }
    tex->Release();
}

TEST_F(DeviceTest, RandomPrimitivesStayInsideTheTargetWhateverTheirVertices) {
    // Draw into a texture render target in the middle of a guarded area: vertices far
    // outside, huge texture coordinates and odd states must never touch the guard.
    gfx::Texture* rt = nullptr;
    gfx::Surface* surface = UseTextureTarget(40, 30, &rt);
    ASSERT_NE(surface, nullptr);
    gfx::Viewport vp{5, 5, 30, 20, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&vp), gfx::kOk);
    device->Clear(0, nullptr, gfx::kClearTarget, 0u, 1.0f, 0);
    gfx::Texture* tex = MakeTexture(3, 5, std::vector<uint32_t>(15, 0x80FFFFFFu));
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-2000.0f, 2000.0f), big(-1e7f, 1e7f), uv(-1e6f, 1e6f);
    device->SetRenderState(gfx::kRsCullMode, gfx::kCullNone);
    for (int round = 0; round < 300; ++round) {
        UseTexture(round % 3 ? tex : nullptr, round % 2 ? gfx::kFilterLinear : gfx::kFilterPoint,
                   1 + uint32_t(round % 5));
        AlphaBlend(round % 4 != 0);
        std::vector<TLVertex> v(12);
        for (auto& p : v) {
            bool far = rng() % 8 == 0;
            p = V(far ? big(rng) : coord(rng) / 40, far ? big(rng) : coord(rng) / 40, rng(),
                  uv(rng) / float(1 + rng() % 1000), uv(rng) / float(1 + rng() % 1000));
        }
        uint32_t type = 1 + uint32_t(round % 6);
        uint32_t count = type == gfx::kPointList      ? 12
                         : type == gfx::kLineList     ? 6
                         : type == gfx::kLineStrip    ? 11
                         : type == gfx::kTriangleList ? 4
                                                      : 10;
        ASSERT_EQ(Draw(type, count, v), gfx::kOk);
    }
    gfx::LockedRect lr;
    ASSERT_EQ(surface->LockRect(&lr, nullptr, 0), gfx::kOk);
    int inside = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            uint32_t c = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x];
            bool inViewport = x >= 5 && x < 35 && y >= 5 && y < 25;
            if (!inViewport) {
                ASSERT_EQ(c, 0u) << "drawn outside the viewport at " << x << "," << y;
            }
            inside += c != 0;
        }
    surface->UnlockRect();
    EXPECT_GT(inside, 100);
    device->SetTexture(0, nullptr);
    tex->Release();
    surface->Release();
    rt->Release();
}

TEST_F(DeviceTest, WideFilteredQuadsMatchTheGeneralRasteriserAcrossRowChunks) {
    // Rows longer than the fast path's working chunk, into a wide render target.
    gfx::Texture* rt = nullptr;
    gfx::Surface* surface = UseTextureTarget(700, 6, &rt);
    ASSERT_NE(surface, nullptr);
    std::vector<uint32_t> texels(37 * 3);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint32_t(i * 0x2F6B1D37u) | 0x40000000u;
    gfx::Texture* tex = MakeTexture(37, 3, texels);
    AlphaBlend(true);
    auto picture = [&]() {
        std::vector<uint32_t> p;
        gfx::LockedRect lr;
        EXPECT_EQ(surface->LockRect(&lr, nullptr, 0), gfx::kOk);
        for (int y = 0; y < 6; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch);
            p.insert(p.end(), row, row + 700);
        }
        surface->UnlockRect();
        return p;
    };
    for (uint32_t address : {gfx::kAddressClamp, gfx::kAddressWrap}) {
        UseTexture(tex, gfx::kFilterLinear, address);
        std::vector<TLVertex> q = {V(1.3f, 5.7f, 0xFFFFFFFFu, -0.2f, 1.1f), V(1.3f, 0.2f, 0xFFFFFFFFu, -0.2f, 0.0f),
                                   V(698.6f, 5.7f, 0xFFFFFFFFu, 1.3f, 1.1f), V(698.6f, 0.2f, 0xFFFFFFFFu, 1.3f, 0.0f)};
        TwoWays drawn = DrawTwoWays(q, 0xFF102030u, picture);
        EXPECT_EQ(drawn.fast, drawn.general) << "address " << address;
        EXPECT_NE(drawn.fast[3 * 700 + 350], 0xFF102030u);
    }
    gfx::Surface* back = nullptr;
    device->GetBackBuffer(0, 0, 0, &back);
    device->SetRenderTarget(0, back);
    back->Release();
    device->SetTexture(0, nullptr);
    tex->Release();
    surface->Release();
    rt->Release();
}

TEST_F(DeviceTest, SpritesDrawnTexelForTexelMatchTheGeneralRasteriser) {
    // One texel per pixel, the engine's everyday sprite: the fast path blends the texture
    // rows straight into the target. Cases put the rows or columns partly outside the
    // texture, the quad partly off the target, and blending on and off.
    std::mt19937 rng(5);
    std::vector<uint32_t> texels(16 * 16);
    for (auto& p : texels)
        p = uint32_t(rng() % 3 == 0 ? 0 : rng() % 2 ? 0xFF : rng() & 0xFF) << 24 | (rng() & 0xFFFFFF);
    gfx::Texture* tex = MakeTexture(16, 16, texels);
    struct Case {
        float l, t, u0, v0;
        int w, h;
        bool blend;
        uint32_t address;
    } cases[] = {
        {3, 4, 0, 0, 16, 16, true, gfx::kAddressClamp},                   // the whole texture
        {10, 2, 2 / 16.0f, 5 / 16.0f, 9, 7, true, gfx::kAddressClamp},    // a cell of a sheet
        {-5, -3, 0, 0, 16, 16, true, gfx::kAddressClamp},                 // clipped by the target's corner
        {56, 40, 0, 0, 16, 16, true, gfx::kAddressWrap},                  // clipped at the far side
        {8, 8, 4 / 16.0f, 12 / 16.0f, 10, 10, true, gfx::kAddressClamp},  // rows run past the bottom
        {8, 8, 12 / 16.0f, -4 / 16.0f, 10, 10, true, gfx::kAddressWrap},  // columns and rows wrap
        {20, 20, 0, 0, 16, 16, false, gfx::kAddressClamp},                // blending off: a copy
    };
    for (const Case& c : cases) {
        UseTexture(tex, gfx::kFilterPoint, c.address);
        AlphaBlend(c.blend);
        float r = c.l + float(c.w), b = c.t + float(c.h);
        float u1 = c.u0 + float(c.w) / 16, v1 = c.v0 + float(c.h) / 16;
        std::vector<TLVertex> q = {V(c.l, b, 0xFFFFFFFFu, c.u0, v1), V(c.l, c.t, 0xFFFFFFFFu, c.u0, c.v0),
                                   V(r, b, 0xFFFFFFFFu, u1, v1), V(r, c.t, 0xFFFFFFFFu, u1, c.v0)};
        TwoWays drawn = DrawTwoWays(q, 0xFF204060u);
        EXPECT_EQ(drawn.fast, drawn.general) << "case at " << c.l << "," << c.t;
        EXPECT_NE(Covered(drawn.fast, kW, 0xFF204060u).count, 0) << "case at " << c.l << "," << c.t;
    }
    UseTexture(nullptr, gfx::kFilterPoint, gfx::kAddressClamp);
    tex->Release();
}

TEST_F(DeviceTest, ScaledBilinearQuadsMatchTheGeneralRasteriserWithEitherVectorLevel) {
    // Wide enough for the eight-pixel column loop, scaled both ways, clamped and wrapped.
    std::vector<uint32_t> texels(24 * 20);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint32_t(i * 0x6C8E9CF5u) | (i % 4 ? 0xFF000000u : 0);
    gfx::Texture* tex = MakeTexture(24, 20, texels);
    AlphaBlend(true);
    for (bool avx2 : {false, true}) {
        gfx::test::UseAvx2(avx2);
        for (uint32_t address : {gfx::kAddressClamp, gfx::kAddressWrap}) {
            UseTexture(tex, gfx::kFilterLinear, address);
            std::vector<TLVertex> q = {
                V(2.0f, 45.0f, 0xFFFFFFFFu, -0.1f, 1.2f), V(2.0f, 3.0f, 0xFFFFFFFFu, -0.1f, 0.0f),
                V(61.0f, 45.0f, 0xFFFFFFFFu, 0.9f, 1.2f), V(61.0f, 3.0f, 0xFFFFFFFFu, 0.9f, 0.0f)};
            TwoWays drawn = DrawTwoWays(q, 0xFF102030u);
            EXPECT_EQ(drawn.fast, drawn.general) << "avx2 " << avx2 << " address " << address;
        }
    }
    gfx::test::UseAvx2(true);
    UseTexture(nullptr, gfx::kFilterPoint, gfx::kAddressClamp);
    tex->Release();
}

TEST_F(DeviceTest, BilinearQuadsAtTheTexturesOwnWidthMatchTheGeneralRasteriser) {
    // A picture drawn at its own size from the top-left of a larger texture, as the
    // scrolling backgrounds are: every pixel reads the same pair of neighbouring columns one
    // texel on, at one weight, except where the edge pixels clamp or wrap. Whole and
    // fractional positions, rows scaled or not, tinted or not, blending on and off, both
    // vector levels.
    constexpr int kTexW = 64, kTexH = 16, kPicW = 40, kPicH = 12;
    std::vector<uint32_t> texels(kTexW * kTexH);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint32_t(i * 0x9E3779B1u) | (i % 5 ? 0xFF000000u : 0);
    gfx::Texture* tex = MakeTexture(kTexW, kTexH, texels);
    struct Case {
        float l, t;
        int h;
        uint32_t colour;
        bool blend;
        uint32_t address;
    } cases[] = {
        {3, 4, kPicH, 0xFFFFFFFFu, false, gfx::kAddressClamp},      // half-texel weights both ways
        {3, 4, 30, 0xFFFFFFFFu, false, gfx::kAddressWrap},          // rows stretched, columns wrap
        {3.25f, 4, kPicH, 0xFFFFFFFFu, false, gfx::kAddressClamp},  // a quarter-pixel offset
        {-7, 2.5f, kPicH, 0xFFFFFFFFu, false, gfx::kAddressWrap},   // cut by the target's left side
        {30, 9, 20, 0xFFFFFFFFu, true, gfx::kAddressClamp},         // cut on the right, blended
        {5.6f, 1, kPicH, 0xC080FF40u, true, gfx::kAddressWrap},     // tinted
        {10, 10, kPicH, 0xFF80FF40u, false, gfx::kAddressClamp},    // tinted, no blending
        {12, 20, kPicH, 0xFFFFFFFFu, true, gfx::kAddressWrap},      // half-texel weights, blended
        {2, 30, kPicH, 0x80FFC0A0u, true, gfx::kAddressClamp},      // the same, tinted
    };
    for (bool avx2 : {false, true}) {
        gfx::test::UseAvx2(avx2);
        for (const Case& c : cases) {
            UseTexture(tex, gfx::kFilterLinear, c.address);
            AlphaBlend(c.blend);
            const float r = c.l + float(kPicW), b = c.t + float(c.h);
            const float u1 = float(kPicW) / kTexW, v1 = float(kPicH) / kTexH;  // exact in binary
            std::vector<TLVertex> q = {V(c.l, b, c.colour, 0, v1), V(c.l, c.t, c.colour, 0, 0),
                                       V(r, b, c.colour, u1, v1), V(r, c.t, c.colour, u1, 0)};
            TwoWays drawn = DrawTwoWays(q, 0xFF204060u);
            EXPECT_EQ(drawn.fast, drawn.general) << "avx2 " << avx2 << " case at " << c.l << "," << c.t;
            EXPECT_NE(Covered(drawn.fast, kW, 0xFF204060u).count, 0) << "case at " << c.l << "," << c.t;
        }
    }
    gfx::test::UseAvx2(true);
    UseTexture(nullptr, gfx::kFilterPoint, gfx::kAddressClamp);
    tex->Release();
}
