// The pixel pipeline: blend equations, texture-stage operations, filtering and addressing,
// all against values worked out by hand.

#include "tests/platform/gfx/gfx_fixture.h"

using namespace gfxtest;

namespace {

// Each case draws srcColour with these two factors over a target cleared to dstColour; expected is
// the pixel read back afterwards.
struct BlendCase {
    // These are gfx::kBlend* values, passed as they are to kRsSrcBlend and kRsDestBlend.
    uint32_t src, dst;  // blend factors
    uint32_t srcColour, dstColour, expected;
};

}  // namespace

TEST_F(DeviceTest, BlendEquationsMatchHandComputedValues) {
    // round((s * fs + d * fd) / 255) per channel, saturated. Dest alpha 0x40 over white:
    // colour 255 * 64 / 255 = 0x40, alpha (255 * 64 + 64 * 191) / 255 = 111.9 -> 0x70.
    const BlendCase cases[] = {
        // a = 0x80: r round(200*128/255) = 100, g round(100*128/255) = 50,
        // b round((50*128 + 255*127)/255) = 152, a round((128*128 + 255*127)/255) = 191.
        {gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha, 0x80C86432u, 0xFF0000FFu, 0xBF643298u},
        {gfx::kBlendBothSrcAlpha, gfx::kBlendZero, 0x80C86432u, 0xFF0000FFu, 0xBF643298u},
        {gfx::kBlendOne, gfx::kBlendOne, 0x80C86432u, 0xFF8080FFu, 0xFFFFE4FFu},
        {gfx::kBlendZero, gfx::kBlendSrcColor, 0x80808080u, 0xFF40FF00u, 0x80208000u},
        {gfx::kBlendDestColor, gfx::kBlendZero, 0xFF808080u, 0x80FF4000u, 0x80802000u},
        {gfx::kBlendInvDestColor, gfx::kBlendZero, 0xFFFFFFFFu, 0xFF00FF40u, 0x00FF00BFu},
        {gfx::kBlendZero, gfx::kBlendOne, 0x12345678u, 0xFFABCDEFu, 0xFFABCDEFu},
        {gfx::kBlendDestAlpha, gfx::kBlendInvDestAlpha, 0xFFFFFFFFu, 0x40000000u, 0x70404040u},
    };
    // Blending is enabled once, before the loop; only the two factors change from case to case.
    AlphaBlend(true);
    for (const BlendCase& c : cases) {
        // Only the target is cleared, and this must happen on every pass: without it the previous
        // case's result would become this case's destination.
        device->Clear(0, nullptr, gfx::kClearTarget, c.dstColour, 1.0f, 0);
        device->SetRenderState(gfx::kRsSrcBlend, c.src);
        device->SetRenderState(gfx::kRsDestBlend, c.dst);
        // The quad spans 4..12, so pixel (8, 8) lies well inside it and away from any edge rule.
        Quad(4, 4, 12, 12, c.srcColour);
        // A line and a point take the general path: they must agree with the rectangle.
        Draw(gfx::kLineList, 1, {V(20, 5, c.srcColour), V(30, 5, c.srcColour)});
        // The line from x 20 to 30 on row 5 covers pixel 25, and the point covers pixel 40, so the
        // three checks below read one pixel from each primitive.
        Draw(gfx::kPointList, 1, {V(40, 5, c.srcColour)});
        auto p = Pixels();
        EXPECT_EQ(At(p, 8, 8), c.expected) << std::hex << "src " << c.src << " dst " << c.dst;
        EXPECT_EQ(At(p, 25, 5), c.expected) << std::hex << "src " << c.src << " dst " << c.dst;
        EXPECT_EQ(At(p, 40, 5), c.expected) << std::hex << "src " << c.src << " dst " << c.dst;
    }
}

// The first quad is drawn before the alpha test is enabled, so its low alpha 0x20 is written as
// is, alpha channel included.
TEST_F(DeviceTest, BlendingOffWritesTheSourceAndAlphaTestDropsPixels) {
    device->Clear(0, nullptr, gfx::kClearTarget, 0xFF0000FFu, 1.0f, 0);
    Quad(0, 0, 8, 8, 0x20FF0000u);
    device->SetRenderState(gfx::kRsAlphaTestEnable, 1);
    device->SetRenderState(gfx::kRsAlphaRef, 0x40);
    // The reference is 0x40 and the test is GreaterEqual. Alpha 0x20 fails, so the blue clear
    // survives at x 14. Alpha 0x40 equals the reference and passes, which shows that the boundary
    // is inclusive.
    device->SetRenderState(gfx::kRsAlphaFunc, gfx::kCmpGreaterEqual);
    Quad(10, 0, 18, 8, 0x20FF0000u);
    Quad(20, 0, 28, 8, 0x40FF0000u);
    auto p = Pixels();
    EXPECT_EQ(At(p, 4, 4), 0x20FF0000u);
    EXPECT_EQ(At(p, 14, 4), 0xFF0000FFu);
    EXPECT_EQ(At(p, 24, 4), 0x40FF0000u);
}

// There is one texel, 0x80402010, against a diffuse of 0xFF808080. Each case sets the same two
// arguments for both colour and alpha, so a single table row drives both halves.
TEST_F(DeviceTest, TextureStageOperationsCombineTextureAndDiffuse) {
    gfx::Texture* tex = MakeTexture(1, 1, {0x80402010u});
    UseTexture(tex, gfx::kFilterPoint, gfx::kAddressClamp);
    const uint32_t diffuse = 0xFF808080u;
    struct Case {
        uint32_t colourOp, alphaOp;
        uint32_t arg1, arg2;
        uint32_t expected;
    } cases[] = {
        // modulate: 0x80*0xFF/255 = 0x80, 0x40*0x80/255 = 0x20, 0x20*0x80/255 = 0x10, 0x10*0x80/255 = 8.
        {gfx::kTopModulate, gfx::kTopModulate, gfx::kTaTexture, gfx::kTaDiffuse, 0x80201008u},
        {gfx::kTopSelectArg1, gfx::kTopSelectArg1, gfx::kTaTexture, gfx::kTaDiffuse, 0x80402010u},
        {gfx::kTopSelectArg2, gfx::kTopSelectArg2, gfx::kTaTexture, gfx::kTaDiffuse, 0xFF808080u},
        {gfx::kTopSelectArg1, gfx::kTopSelectArg2, gfx::kTaTexture, gfx::kTaDiffuse, 0xFF402010u},
        {gfx::kTopModulate, gfx::kTopSelectArg1, gfx::kTaTexture, gfx::kTaCurrent, 0x80201008u},
        {gfx::kTopAdd, gfx::kTopSelectArg1, gfx::kTaTexture, gfx::kTaDiffuse, 0x80C0A090u},
        {gfx::kTopDisable, gfx::kTopSelectArg1, gfx::kTaTexture, gfx::kTaDiffuse, 0xFF808080u},
    };
    // Nothing is cleared between cases; each quad must fully replace the previous result at (1,
    // 1).
    for (const auto& c : cases) {
        device->SetTextureStageState(0, gfx::kTssColorOp, c.colourOp);
        device->SetTextureStageState(0, gfx::kTssAlphaOp, c.alphaOp);
        device->SetTextureStageState(0, gfx::kTssColorArg1, c.arg1);
        device->SetTextureStageState(0, gfx::kTssColorArg2, c.arg2);
        device->SetTextureStageState(0, gfx::kTssAlphaArg1, c.arg1);
        device->SetTextureStageState(0, gfx::kTssAlphaArg2, c.arg2);
        Quad(0, 0, 4, 4, diffuse);
        EXPECT_EQ(At(Pixels(), 1, 1), c.expected) << "colour op " << c.colourOp << " alpha op " << c.alphaOp;
    }
    // A second stage adds to the first one's result.
    device->SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopSelectArg2);
    device->SetTextureStageState(0, gfx::kTssAlphaOp, gfx::kTopSelectArg2);
    device->SetTexture(1, tex);
    device->SetTextureStageState(1, gfx::kTssColorOp, gfx::kTopAdd);
    device->SetTextureStageState(1, gfx::kTssColorArg1, gfx::kTaTexture);
    device->SetTextureStageState(1, gfx::kTssColorArg2, gfx::kTaCurrent);
    device->SetTextureStageState(1, gfx::kTssAlphaOp, gfx::kTopSelectArg2);
    device->SetTextureStageState(1, gfx::kTssAlphaArg2, gfx::kTaCurrent);
    Quad(0, 0, 4, 4, diffuse);
    EXPECT_EQ(At(Pixels(), 1, 1), 0xFFC0A090u);
    // Stage 1 is unbound before the texture is released.
    device->SetTexture(1, nullptr);
    tex->Release();
}

TEST_F(DeviceTest, PointAndBilinearSamplingWithClampAndWrap) {
    // Two texels, black then white, stretched over four pixels.
    gfx::Texture* tex = MakeTexture(2, 1, {0xFF000000u, 0xFFFFFFFFu});
    // u1 is the u at the quad's right edge. With u1 2, point sampling reads texel positions 0, 1,
    // 2 and 3. Clamp gives texels 0, 1, 1, 1; wrap gives 0, 1, 0, 1; mirror gives 0, 1, 1, 0.
    struct Case {
        uint32_t filter, address;
        float u1;
        // These are grey levels, one per pixel of the row.
        uint8_t expected[4];
    } cases[] = {
        {gfx::kFilterPoint, gfx::kAddressClamp, 1.0f, {0, 0, 255, 255}},
        // Texel centres at 0.5 and 1.5: pixel x samples texel position x / 2 - 0.5.
        {gfx::kFilterLinear, gfx::kAddressClamp, 1.0f, {0, 0, 128, 255}},
        // Wrapping, pixel 0 mixes the last texel (white) with the first half and half.
        {gfx::kFilterLinear, gfx::kAddressWrap, 1.0f, {128, 0, 128, 255}},
        // u from 0 to 2 over four pixels: clamp repeats the edge, wrap repeats the texture.
        {gfx::kFilterPoint, gfx::kAddressClamp, 2.0f, {0, 255, 255, 255}},
        {gfx::kFilterPoint, gfx::kAddressWrap, 2.0f, {0, 255, 0, 255}},
        {gfx::kFilterPoint, gfx::kAddressMirror, 2.0f, {0, 255, 255, 0}},
    };
    for (const auto& c : cases) {
        UseTexture(tex, c.filter, c.address);
        Quad(0, 0, 4, 1, 0xFFFFFFFFu, 0, 0, c.u1, 1);
        auto p = Pixels();
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(At(p, x, 0), 0xFF000000u | c.expected[x] * 0x010101u)
                << "filter " << c.filter << " address " << c.address << " u1 " << c.u1 << " pixel " << x;
    }
    tex->Release();
}

TEST_F(DeviceTest, SixteenBitTexturesAndTargetsDrawLikeTheirArgbValues) {
    const uint32_t texel = 0xFFFF8000u;
    // The expected value is the texel packed into the format and widened back with PixelFromArgb
    // and PixelToArgb. This matches each format's loss of precision instead of computing it by
    // hand.
    for (gfx::Format f : {gfx::kFormatA4R4G4B4, gfx::kFormatA1R5G5B5, gfx::kFormatR5G6B5}) {
        gfx::Texture* tex = MakeTexture(1, 1, {texel}, f);
        ASSERT_NE(tex, nullptr);
        UseTexture(tex, gfx::kFilterPoint, gfx::kAddressClamp);
        Quad(0, 0, 2, 2);
        // The buffer is two bytes, the size of one 16-bit pixel.
        uint8_t stored[2];
        gfx::PixelFromArgb(f, texel, stored);
        EXPECT_EQ(At(Pixels(), 0, 0), gfx::PixelToArgb(f, stored)) << "format " << f;
        tex->Release();
    }
    // From here on, drawing goes to a 5-6-5 target built by Make, so blended results are stored at
    // 16 bits and widened when read back.
    Make(gfx::kFormatR5G6B5);
    AlphaBlend(true);
    Quad(0, 0, 4, 4, 0x80FFFFFFu);
    // Half white over black in 5-6-5: 0x80 -> 16/31, 32/63 -> widened 0x84, 0x82.
    EXPECT_EQ(At(Pixels(), 1, 1), 0xFF848284u);
}
