#include "tests/engine/graphics/image_test_fixture.h"

#include "engine/graphics/display_modes.h"
#include "engine/graphics/image_drawing.h"
#include "engine/graphics/render_states.h"

namespace {

using kxtest::EngineTest;

uint32_t White(uint32_t, uint32_t) { return 0xFFFFFFFFu; }
// Every pixel its own colour: x in red, y in green.
uint32_t Coded(uint32_t x, uint32_t y) { return 0xFF000000u | (x * 16 + 8) << 16 | (y * 16 + 8) << 8; }

// First and last covered column and row of a white draw on black, scanning a window.
struct Span {
    int first = -1, last = -1;
};
Span CoveredColumns(int row, int from, int to) {
    kxtest::Picture p = kxtest::BackBufferPicture(from, row, to - from, 1);
    Span s;
    for (int x = 0; x < p.width; ++x)
        if ((p.at(x, 0) & 0xFFFFFF) == 0xFFFFFF) {
            if (s.first < 0) s.first = from + x;
            s.last = from + x;
        }
    return s;
}

TEST_F(EngineTest, DrawImageCoversTheBoxLessTheHotSpot) {
    uint32_t h = LoadPicture(32, 32, White);
    SetImageHotSpot(h, 16, 16);
    ClearBlack();
    DrawImage(h, 100, 100, 0);
    Span columns = CoveredColumns(100, 60, 150);
    EXPECT_EQ(columns.first, 84);
    EXPECT_EQ(columns.last, 115);
    EXPECT_EQ(Screen(100, 83), 0xFF000000u);
    EXPECT_EQ(Screen(100, 84), 0xFFFFFFFFu);
    EXPECT_EQ(Screen(100, 115), 0xFFFFFFFFu);
    EXPECT_EQ(Screen(100, 116), 0xFF000000u);
}

TEST_F(EngineTest, PositionsTruncateTowardZero) {
    uint32_t h = LoadPicture(5, 5, White);
    CenterImageHotSpot(h);  // 2.5: not truncated when stored
    EXPECT_EQ(GetImageHotSpotX(h), 2);
    ClearBlack();
    DrawImage(h, 2, 20, 0);  // 2 - 2.5 = -0.5 -> 0, so the image spans 0..4
    Span columns = CoveredColumns(20, 0, 20);
    EXPECT_EQ(columns.first, 0);
    EXPECT_EQ(columns.last, 4);
    ClearBlack();
    DrawImage(h, 12, 20, 0);  // 9.5 -> 9
    columns = CoveredColumns(20, 0, 30);
    EXPECT_EQ(columns.first, 9);
    EXPECT_EQ(columns.last, 13);
}

TEST_F(EngineTest, SizeScaleAndColourSetters) {
    uint32_t h = LoadPicture(10, 20, White);
    SetImageSize(h, 25, 10);
    EXPECT_EQ(GetImageWidth(h), 25);
    EXPECT_EQ(GetImageHeight(h), 10);
    ScaleImage(h, 0.5f, 3.0f);  // the scale is replaced, the size multiplied
    EXPECT_EQ(GetImageWidth(h), 12);
    EXPECT_EQ(GetImageHeight(h), 30);
    SetImageColor(h, 1, 2, 3);
    SetImageAlpha(h, 0x1280);  // low byte only
    ClearBlack();
    SetImageColor(h, 255, 0, 0);
    SetImageAlpha(h, 255);
    DrawImage(h, 0, 0, 0);
    EXPECT_EQ(Screen(5, 5), 0xFFFF0000u);  // white texture times the red colour
    EXPECT_EQ(Screen(12, 5), 0xFF000000u);
}

TEST_F(EngineTest, OpaqueDrawIgnoresAlphaAndKeepsBlendingOn) {
    uint32_t h = LoadPicture(4, 4, [](uint32_t, uint32_t) { return 0x00FF00FFu; });
    ClearBlack();
    DrawImage(h, 0, 0, 0);
    EXPECT_EQ(Screen(1, 1), 0xFF000000u);
    DrawImageOpaque(h, 0, 0, 0);
    EXPECT_EQ(Screen(1, 1) & 0xFFFFFF, 0xFF00FFu);
    EXPECT_EQ(gEngine.graphics.states.render[gfx::kRsAlphaBlendEnable], 1);
}

TEST_F(EngineTest, DrawImagePartSqueezesARequestWiderThanTheImage) {
    uint32_t h = LoadPicture(8, 2, Coded);
    ClearBlack();
    DrawImagePart(h, 0, 0, 2, 0, 3, 2, 0);  // columns 2..4 at 0..2
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Screen(x, 0), Coded(x + 2, 0)) << x;
    EXPECT_EQ(Screen(3, 0), 0xFF000000u);
    ClearBlack();
    DrawImagePart(h, 0, 0, 0, 0, 16, 2, 0);  // twice the width: drawn 8 wide, every other column
    EXPECT_EQ(Screen(8, 0), 0xFF000000u);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Screen(x, 0), Coded(2 * x, 0)) << x;
}

// The image rotated by (ox, oy) inside its box: pixel (i, j) shows (i - ox, j - oy) wrapped.
struct WrapCase {
    int32_t ox, oy;
};
class WrappedTest : public EngineTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrappedTest, PictureIsRotatedInsideItsBox) {
    const WrapCase c = GetParam();
    // Both sides short of a power of two: the texel one past the picture, which the
    // one-pixel-wider parts sample, is transparent padding.
    const int W = 7, H = 6;
    uint32_t h = LoadPicture(W, H, Coded);
    ClearBlack();
    DrawImageWrapped(h, 10, 20, c.ox, c.oy, 0);
    kxtest::Picture p = kxtest::BackBufferPicture(9, 19, W + 2, H + 2);
    for (int j = 0; j < H + 2; ++j)
        for (int i = 0; i < W + 2; ++i) {
            bool inside = i >= 1 && i <= W && j >= 1 && j <= H;
            uint32_t want = 0xFF000000u;
            if (inside) {
                int sx = (((i - 1 - c.ox) % W) + W) % W, sy = (((j - 1 - c.oy) % H) + H) % H;
                want = Coded(uint32_t(sx), uint32_t(sy));
            }
            EXPECT_EQ(p.at(i, j) | 0xFF000000u, want)
                << std::hex << (p.at(i, j) | 0xFF000000u) << " want " << want << std::dec << " offset " << c.ox << ","
                << c.oy << " at " << i - 1 << "," << j - 1;
        }
}

INSTANTIATE_TEST_SUITE_P(Offsets, WrappedTest,
                         ::testing::Values(WrapCase{0, 0}, WrapCase{3, 0}, WrapCase{0, 2}, WrapCase{3, 2},
                                           WrapCase{-5, 0}, WrapCase{10, -4}, WrapCase{1, 5}, WrapCase{6, 1}));

TEST_F(EngineTest, WrappedOffsetEqualToTheWidthIsNotReducedToZero) {
    // First part: source 0 with a requested width of 9, drawn 8 wide; second part empty.
    // With bilinear filtering the squeezed span samples differently from a plain draw.
    uint32_t h = LoadPicture(8, 1, [](uint32_t x, uint32_t) { return 0xFF000000u | (x * 32) << 16; });
    SetTextureFilter(1);
    ClearBlack();
    DrawImage(h, 0, 0, 0);
    kxtest::Picture plain = kxtest::BackBufferPicture(0, 0, 10, 1);
    ClearBlack();
    DrawImageWrapped(h, 0, 0, 8, 0, 0);
    kxtest::Picture wrapped = kxtest::BackBufferPicture(0, 0, 10, 1);
    int differing = 0;
    for (int x = 0; x < 8; ++x) differing += (plain.at(x, 0) & 0xFFFFFF) != (wrapped.at(x, 0) & 0xFFFFFF);
    EXPECT_GT(differing, 0);
    EXPECT_EQ(wrapped.at(8, 0) & 0xFFFFFF, 0u);  // nothing past the image's box
    // 16 wraps down to 8, not to 0: the same squeezed draw.
    ClearBlack();
    DrawImageWrapped(h, 0, 0, 16, 0, 0);
    kxtest::Picture sixteen = kxtest::BackBufferPicture(0, 0, 10, 1);
    EXPECT_EQ(sixteen.pixels, wrapped.pixels);
}

TEST_F(EngineTest, BilinearModeIsLoweredForImages) {
    uint32_t h = LoadPicture(4, 4, White);
    SetTextureFilter(2);
    DrawImage(h, 0, 0, 0);
    EXPECT_EQ(gEngine.graphics.textureFilter, 1);
}

class TileTest : public EngineTest {
protected:
    void SetUp() override { StartEngine(800, 600); }
};

TEST_F(TileTest, TilesCoverTheScreenWithOneExtraRowAndColumn) {
    // 300 wide on 800: ceiling(2.67) = 3 columns plus one. Shifted by 299, only the
    // fourth column reaches the right edge.
    uint32_t h = LoadPicture(300, 50, White);
    ClearBlack();
    TileImage(h, 299, 49, 0);
    EXPECT_EQ(Screen(799, 599), 0xFFFFFFFFu);
    EXPECT_EQ(Screen(0, 0), 0xFFFFFFFFu);
    ClearBlack();
    TileImageOpaque(h, -1, 0, 0);  // remainder keeps the sign: tiles start at x = 1
    EXPECT_EQ(Screen(0, 300), 0xFF000000u);
    EXPECT_EQ(Screen(1, 300), 0xFFFFFFFFu);
}

}  // namespace
