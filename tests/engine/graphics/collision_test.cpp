#include "tests/engine/graphics/image_test_fixture.h"

#include "engine/graphics/collision.h"
#include "engine/graphics/image_drawing.h"

namespace {

using kxtest::EngineTest;

struct RectCase {
    int32_t x1, y1, w1, h1, x2, y2, w2, h2;
    bool overlap;
};

TEST(CheckRectsOverlap, ClosedIntervalsOnBothAxes) {
    const RectCase cases[] = {
        {0, 0, 10, 10, 10, 0, 5, 5, true},                                         // touching edge
        {0, 0, 10, 10, 11, 0, 5, 5, false},                                        // one pixel apart
        {0, 0, 10, 10, 10, 10, 5, 5, true},                                        // touching corner
        {0, 0, 10, 10, -5, -5, 5, 5, true},                                        // corner from the other side
        {0, 0, 10, 10, -6, 0, 5, 5, false},     {0, 0, 10, 10, 2, 2, 3, 3, true},  // inside
        {0, 0, 10, 10, 0, 11, 10, 10, false},                                      // below
        {-20, -20, 5, 5, -15, -15, 1, 1, true},
    };
    for (const RectCase& c : cases) {
        EXPECT_EQ(CheckRectsOverlap(c.x1, c.y1, c.w1, c.h1, c.x2, c.y2, c.w2, c.h2), c.overlap)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        // The test is symmetric.
        EXPECT_EQ(CheckRectsOverlap(c.x2, c.y2, c.w2, c.h2, c.x1, c.y1, c.w1, c.h1), c.overlap);
    }
}

uint32_t Solid(uint32_t, uint32_t) { return 0xFFFFFFFFu; }

struct ImageCase {
    int32_t x1, y1, x2, y2;
    bool overlap;
};

TEST_F(EngineTest, ImagesOverlapOnTheLeftAndTopEdgesOnly) {
    uint32_t a = LoadPicture(10, 10, Solid), b = LoadPicture(10, 10, Solid), big = LoadPicture(30, 30, Solid);
    const ImageCase cases[] = {
        {0, 0, 10, 0, true},    // 1 touches 2's left edge
        {20, 0, 10, 0, false},  // 1 touches 2's right edge
        {0, 0, 0, 10, true},    // 1 touches 2's top edge
        {0, 20, 0, 10, false},  // 1 touches 2's bottom edge
        {5, 5, 0, 0, true},    {11, 0, 0, 0, false}, {0, 0, 50, 50, false},
    };
    for (const ImageCase& c : cases)
        EXPECT_EQ(CheckImagesOverlap(a, c.x1, c.y1, b, c.x2, c.y2), c.overlap) << c.x1 << "," << c.y1;
    // Strictly inside, either way round, and a band crossing through the middle.
    EXPECT_TRUE(CheckImagesOverlap(a, 10, 10, big, 0, 0));
    EXPECT_TRUE(CheckImagesOverlap(big, 0, 0, a, 10, 10));
    SetImageSize(b, 50, 4);
    EXPECT_TRUE(CheckImagesOverlap(b, -10, 13, big, 0, 0));
    EXPECT_TRUE(CheckImagesOverlap(big, 0, 0, b, -10, 13));
    // Scaled and hot-spotted boxes.
    ScaleImage(a, 2.0f, 2.0f);
    EXPECT_TRUE(CheckImagesOverlap(a, 0, 0, big, 19, 19));
    EXPECT_FALSE(CheckImagesOverlap(a, 0, 0, big, 21, 0));
    SetImageHotSpot(a, 10, 10);
    EXPECT_TRUE(CheckImagesOverlap(a, 0, 0, big, 9, 9));
    EXPECT_FALSE(CheckImagesOverlap(a, 0, 0, big, 11, 0));
    EXPECT_FALSE(CheckImagesOverlap(a, 0, 0, 77, 0, 0));
}

TEST_F(EngineTest, ImageRectOverlapIsClosed) {
    uint32_t a = LoadPicture(10, 10, Solid);
    SetImageHotSpot(a, 5, 5);
    EXPECT_TRUE(CheckImageRectOverlap(a, 5, 5, 10, 0, 4, 4));  // rectangle on the right edge
    EXPECT_FALSE(CheckImageRectOverlap(a, 5, 5, 11, 0, 4, 4));
    EXPECT_TRUE(CheckImageRectOverlap(a, 5, 5, -4, -4, 4, 4));  // corner to corner
    EXPECT_FALSE(CheckImageRectOverlap(a, 5, 5, -5, -4, 4, 4));
}

// Image 1 is opaque; image 2 is opaque too, or has a transparent left half.
struct CollideCase {
    const char* what;
    bool big;  // 8x8 images, image 2 half clear; else two opaque 2x2 images
    int32_t x1, y1, x2, y2;
    float scale2;
    bool collide;
};

class CollideTest : public EngineTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { StartEngine(160, 120, GetParam()); }
};

TEST_P(CollideTest, PixelExactOnAlpha) {
    const CollideCase cases[] = {
        {"overlapping by one column", false, 0, 0, 1, 0, 1.0f, false},
        {"overlapping by one row", false, 0, 0, 0, 1, 1.0f, false},
        {"same image, same place", false, 5, 5, 5, 5, 1.0f, true},
        {"apart", false, 0, 0, 3, 0, 1.0f, false},
        {"opaque halves meet", true, 0, 0, 1, 0, 1.0f, true},
        {"opaque half over the whole overlap", true, 0, 0, -4, 0, 1.0f, true},
        {"clear half over the whole overlap", true, 0, 0, 6, 0, 1.0f, false},
        {"doubled: the clear half now covers the overlap", true, 0, 0, 1, 0, 2.0f, false},
        {"doubled: opaque half reaches over", true, 0, 0, -4, 0, 2.0f, true},
    };
    uint32_t small = LoadPicture(2, 2, Solid);
    uint32_t half = LoadPicture(8, 8, [](uint32_t x, uint32_t) { return x < 4 ? 0x00000000u : 0xFFFFFFFFu; });
    uint32_t full = LoadPicture(8, 8, Solid);
    uint32_t doubled = CopyImage(half);
    ScaleImage(doubled, 2.0f, 2.0f);  // clear texels 0..3 now cover pixels 0..7
    for (const CollideCase& c : cases) {
        uint32_t one = c.big ? full : small;
        uint32_t two = c.big ? (c.scale2 != 1.0f ? doubled : half) : small;
        EXPECT_EQ(CheckImagesCollide(one, c.x1, c.y1, 0, two, c.x2, c.y2, 0), c.collide) << c.what;
    }
    // Frames past the image and unknown handles never collide.
    EXPECT_FALSE(CheckImagesCollide(full, 0, 0, 1, full, 0, 0, 0));
    EXPECT_FALSE(CheckImagesCollide(full, 0, 0, 0, 99, 0, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(TextureFormats, CollideTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "A4R4G4B4" : "A8R8G8B8"; });

}  // namespace
