/*
 * Checks the engine's free math functions against fixed values: rounding of halves, signs and
 * absolute values at zero and the integer limits, trigonometry in degrees, and plain wrappers that
 * let out-of-domain results through. Each test calls the functions directly, with no engine setup.
 */
#include <climits>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/kestrix.h"

namespace {

TEST(MathFunctions, RoundGoesHalfAwayFromZero) {
    struct Case {
        float x;
        int expected;
    };
    // Halves go away from zero, so -0.5 gives -1 and 0.5 gives 1. 1e9f is exactly representable,
    // so its case tests only the conversion to int.
    const Case cases[] = {{2.5f, 3}, {-2.5f, -3}, {2.49f, 2}, {-2.49f, -2}, {-0.5f, -1}, {0.49f, 0},
                          {0.5f, 1}, {0.0f, 0},   {-0.0f, 0}, {7.0f, 7},    {-7.0f, -7}, {1e9f, 1000000000}};
    for (const Case& c : cases) {
        EXPECT_EQ(Round(c.x), c.expected) << c.x;
    }
}

TEST(MathFunctions, SignsAndAbsoluteValues) {
    // Negative zero must give zero with no sign bit, which EXPECT_EQ alone cannot show because
    // -0.0 equals 0.0.
    EXPECT_EQ(SignFloat(-0.0f), 0.0f);
    EXPECT_FALSE(std::signbit(SignFloat(-0.0f)));
    EXPECT_EQ(SignFloat(0.0f), 0.0f);
    EXPECT_EQ(SignFloat(3.5f), 1.0f);
    EXPECT_EQ(SignFloat(-1e-30f), -1.0f);
    EXPECT_EQ(SignInt(0), 0);
    EXPECT_EQ(SignInt(-12), -1);
    EXPECT_EQ(SignInt(INT_MAX), 1);
    EXPECT_EQ(AbsInt(INT_MIN), INT_MIN);  // two's complement leaves it as it is
    EXPECT_EQ(AbsInt(-5), 5);
    EXPECT_EQ(AbsInt(5), 5);
    EXPECT_EQ(AbsInt(0), 0);
    EXPECT_EQ(AbsFloat(-2.5f), 2.5f);
    EXPECT_EQ(AbsFloat(2.5f), 2.5f);
}

TEST(MathFunctions, AnglesAreInDegrees) {
    EXPECT_NEAR(SinDeg(90.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(CosDeg(180.0f), -1.0f, 1e-6f);
    EXPECT_NEAR(TanDeg(45.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(ASinDeg(1.0f), 90.0f, 1e-4f);
    EXPECT_NEAR(ACosDeg(-1.0f), 180.0f, 1e-4f);
    EXPECT_NEAR(ATanDeg(1.0f), 45.0f, 1e-4f);
    EXPECT_NEAR(ATan2Deg(1.0f, 0.0f), 90.0f, 1e-4f);  // y comes first
    EXPECT_NEAR(ATan2Deg(0.0f, -1.0f), 180.0f, 1e-4f);
    // With both arguments negative the point lies in the third quadrant, so the angle comes out as
    // -135 rather than 225.
    EXPECT_NEAR(ATan2Deg(-1.0f, -1.0f), -135.0f, 1e-4f);
    EXPECT_NEAR(ATan2Deg(0.0f, 1.0f), 0.0f, 1e-6f);
    // The conversion uses the single-precision constants, not exact pi/180.
    EXPECT_EQ(SinDeg(30.0f), std::sin(30.0f * 0.017453292f));
    // Exact equality ties the conversion to these float constants, and any other factor could
    // change the last bit.
    EXPECT_EQ(ATanDeg(0.5f), std::atan(0.5f) * 57.29578f);
}

TEST(MathFunctions, PlainFunctions) {
    EXPECT_EQ(Pi(), 3.1415927f);
    EXPECT_EQ(Floor(-1.5f), -2.0f);
    EXPECT_EQ(Ceil(-1.5f), -1.0f);
    EXPECT_EQ(Floor(2.0f), 2.0f);
    EXPECT_EQ(Ceil(2.1f), 3.0f);
    EXPECT_EQ(Sqrt(16.0f), 4.0f);
    EXPECT_NEAR(Exp(1.0f), 2.7182817f, 1e-6f);
    EXPECT_NEAR(Log(Exp(2.0f)), 2.0f, 1e-6f);
    EXPECT_EQ(Log10(1000.0f), 3.0f);
    EXPECT_TRUE(std::isnan(Sqrt(-1.0f)));  // out-of-domain arguments pass through
    EXPECT_TRUE(std::isinf(Log(0.0f)));
}

}  // namespace
