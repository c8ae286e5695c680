/*
 * Checks that ScaleX and ScaleY map a 320x240 grid onto an 800x600 screen, and ScaleX640 and
 * ScaleY640 do the same for a 640x480 grid. Results are truncated toward zero: 10 becomes 25, 50
 * becomes 124 rather than 125, and -50 becomes -124.
 */
#include "tests/engine/graphics/image_test_fixture.h"

#include "engine/graphics/scaling.h"

namespace {

class ScalingTest : public kxtest::EngineTest {
protected:
    void SetUp() override { StartEngine(800, 600); }
};

TEST_F(ScalingTest, DesignGridsMapOntoTheScreenTruncated) {
    struct Case {
        int32_t (*scale)(int32_t);
        int32_t in, out;
    };
    const Case cases[] = {
        {ScaleX, 10, 25},      {ScaleY, 50, 124},  // 50/240 as a float is just under 5/24
        {ScaleX640, 320, 400}, {ScaleY640, 480, 600}, {ScaleX, 320, 800}, {ScaleY, 240, 600},
        {ScaleX, -10, -25},    {ScaleY, -50, -124},   {ScaleX, 0, 0},     {ScaleX640, 1, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.scale(c.in), c.out) << c.in;
}

}  // namespace
