// The vector blend loops (SSE2, and AVX2 where the processor has it, eight pixels at a
// time with overlapping or masked tails) against the one-pixel blend equation, on random
// rows of every length a sprite or rectangle row can end with.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/gfx/pixel_ops.h"

namespace {

gfx::BlendSetup SourceAlphaBlend() {
    gfx::BlendSetup b;
    b.enabled = true;
    b.src = gfx::kBlendSrcAlpha;
    b.dst = gfx::kBlendInvSrcAlpha;
    gfx::ClassifyBlend(&b);
    return b;
}

// Source rows that mix runs of transparent, opaque and translucent texels, so that the
// loops' whole-block shortcuts and their blending both run.
std::vector<uint32_t> SourceRow(std::mt19937& rng, int n) {
    std::vector<uint32_t> row(size_t(n) + 1);  // one spare: a loop reading past n would show
    int kind = 0;
    for (auto& p : row) {
        if (rng() % 6 == 0) kind = int(rng() % 3);
        uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : rng() & 0xFF;
        p = a << 24 | (rng() & 0xFFFFFF);
    }
    return row;
}

// Runs the body once with the SSE2 loops and once with the best the processor has.
class GfxComposite : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { gfx::test::UseAvx2(GetParam()); }
    void TearDown() override { gfx::test::UseAvx2(true); }
};

INSTANTIATE_TEST_SUITE_P(VectorLevels, GfxComposite, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Avx2IfPresent" : "Sse2"; });

TEST_P(GfxComposite, VectorSourceAlphaBlendEqualsTheBlendEquation) {
    gfx::BlendSetup fast = SourceAlphaBlend();
    ASSERT_EQ(fast.kind, gfx::BlendSetup::kSourceAlpha);
    gfx::BlendSetup general = fast;
    general.kind = gfx::BlendSetup::kGeneric;
    gfx::SpanBlender direct = gfx::DirectSpanBlender(fast);
    ASSERT_NE(direct, nullptr);
    std::mt19937 rng(11);
    for (int n = 1; n <= 41; ++n) {
        for (int round = 0; round < 20; ++round) {
            std::vector<uint32_t> src = SourceRow(rng, n);
            std::vector<uint32_t> dst(size_t(n) + 1);
            for (auto& p : dst) p = rng();
            std::vector<uint32_t> expected = dst, viaSpan = dst, viaDirect = dst;
            gfx::CompositeSpan(general, expected.data(), src.data(), n);
            gfx::CompositeSpan(fast, viaSpan.data(), src.data(), n);
            direct(viaDirect.data(), src.data(), n);
            ASSERT_EQ(viaSpan, expected) << "length " << n << " round " << round;
            ASSERT_EQ(viaDirect, expected) << "length " << n << " round " << round;
        }
    }
}

TEST_P(GfxComposite, VectorConstantColourBlendEqualsTheBlendEquation) {
    gfx::BlendSetup fast = SourceAlphaBlend();
    gfx::BlendSetup general = fast;
    general.kind = gfx::BlendSetup::kGeneric;
    std::mt19937 rng(12);
    const uint32_t colours[] = {0x80FF8040u, 0x01FFFFFFu, 0xFE000000u, 0x00123456u, 0xFF654321u};
    for (int n = 1; n <= 41; ++n) {
        for (uint32_t colour : colours) {
            std::vector<uint32_t> dst(size_t(n) + 1);
            for (auto& p : dst) p = rng();
            std::vector<uint32_t> expected = dst, got = dst;
            gfx::CompositeConstSpan(general, expected.data(), colour, n);
            gfx::CompositeConstSpan(fast, got.data(), colour, n);
            ASSERT_EQ(got, expected) << "length " << n << " colour " << std::hex << colour;
        }
    }
}

}  // namespace
