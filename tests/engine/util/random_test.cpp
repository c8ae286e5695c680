/*
 * Checks the engine's global generator against the 32-bit Mersenne Twister: the reference outputs
 * and the 10000th value for seed 5489, and draw-for-draw agreement with std::mt19937 for ranges.
 * The tests also read the seeded, left and next fields of gEngine.util.random and count how many
 * draws each helper takes. Every test first calls SeedRandom or resets the generator, because its
 * state is global and would carry over from test to test.
 */
#include <climits>
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

#include "engine/frame/engine_state.h"
#include "engine/kestrix.h"

namespace {

// The first outputs of the reference 32-bit MT19937 for its default seed 5489.
constexpr std::uint32_t kReference5489[] = {3499211612u, 581869302u,  3890346734u, 3586334585u,
                                            545404204u,  4161255391u, 3922919429u, 949333985u};

TEST(Random, SeededWith5489GivesTheReferenceSequence) {
    SeedRandom(5489);
    for (std::uint32_t expected : kReference5489) {
        EXPECT_EQ(Random32(), expected);
    }
    SeedRandom(5489);
    std::uint32_t v = 0;
    for (int i = 0; i < 10000; ++i) {
        v = Random32();
    }
    EXPECT_EQ(v, 4123659995u);  // the 10000th output, the standard check value
}

TEST(Random, UnseededBehavesAsSeededWith5489) {
    // A default-built generator is unseeded. The first Random32 must seed it with 5489 by itself
    // and set the flag.
    gEngine.util.random = RandomGenerator();
    EXPECT_FALSE(gEngine.util.random.seeded);
    EXPECT_EQ(Random32(), kReference5489[0]);
    EXPECT_TRUE(gEngine.util.random.seeded);
    EXPECT_EQ(Random32(), kReference5489[1]);
}

TEST(Random, RegeneratesOnTheFirstAndThe625thCall) {
    SeedRandom(42);
    const RandomGenerator& r = gEngine.util.random;
    // Right after seeding, left is 1, so the first draw makes all 624 words anew, uses word 0 and
    // moves next to 1.
    EXPECT_EQ(r.left, 1u);
    Random32();
    EXPECT_EQ(r.left, 624u);
    EXPECT_EQ(r.next, 1u);
    for (int i = 2; i <= 624; ++i) {
        Random32();
    }
    EXPECT_EQ(r.left, 1u);
    EXPECT_EQ(r.next, 624u);
    Random32();  // the 625th: all 624 words are made anew and the first is used
    EXPECT_EQ(r.left, 624u);
    EXPECT_EQ(r.next, 1u);
}

TEST(Random, ReseedingRestartsTheSequence) {
    SeedRandom(7);
    std::uint32_t a = Random32();
    // These 700 draws pass a regeneration, so reseeding must reset the whole buffer as well as the
    // index.
    for (int i = 0; i < 700; ++i) {
        Random32();
    }
    SeedRandom(7);
    EXPECT_EQ(Random32(), a);
}

TEST(Random, DegenerateArgumentsDrawNothing) {
    SeedRandom(5489);
    EXPECT_EQ(RandomInt(0), 0u);
    EXPECT_EQ(RandomRange(5, 5), 5);
    EXPECT_EQ(RandomRange(-9, -9), -9);
    EXPECT_EQ(RandomFloat(0.0f), 0.0f);
    EXPECT_EQ(RandomFloatRange(2.5f, 2.5f), 2.5f);
    EXPECT_EQ(Random32(), kReference5489[0]);  // nothing above advanced the generator
}

TEST(Random, RandomIntOfOneDrawsAndGivesZero) {
    SeedRandom(5489);
    // Any draw modulo 1 is 0, yet RandomInt(1) still takes one, unlike RandomInt(0).
    EXPECT_EQ(RandomInt(1), 0u);
    EXPECT_EQ(Random32(), kReference5489[1]);
}

TEST(Random, RangesTakeTheUnsignedModuloOfTheSpan) {
    struct Case {
        std::int32_t a, b, lo;
        std::uint32_t span;
    };
    // The span is the unsigned distance between the bounds, with the upper bound excluded. For the
    // full int range the span is 2^32-1, so INT_MAX is never returned.
    const Case cases[] = {
        {0, 10, 0, 10},
        {10, 0, 0, 10},
        {-3, 3, -3, 6},
        {3, -3, -3, 6},
        {0, 2, 0, 2},
        {0, 200, 0, 200},
        {INT_MIN, INT_MAX, INT_MIN, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SeedRandom(99);
        std::mt19937 reference(99);
        for (int i = 0; i < 200; ++i) {
            std::int32_t v = RandomRange(c.a, c.b);
            // Unsigned arithmetic lets lo plus the offset wrap instead of overflowing. For
            // example, -3..3 with draw 10 gives -3 + 10 % 6 = 1.
            std::int32_t expected = std::int32_t(std::uint32_t(c.lo) + std::uint32_t(reference()) % c.span);
            ASSERT_EQ(v, expected) << c.a << ".." << c.b << " draw " << i;
            ASSERT_GE(std::int64_t(v), std::int64_t(c.lo));
            ASSERT_LT(std::int64_t(v), std::int64_t(c.lo) + c.span);
        }
    }
}

TEST(Random, RandomIntIsTheModuloOfTheDraw) {
    SeedRandom(5489);
    EXPECT_EQ(RandomInt(1000), kReference5489[0] % 1000);
    EXPECT_EQ(RandomInt(0xFFFFFFFFu), kReference5489[1] % 0xFFFFFFFFu);
}

TEST(Random, RealsScaleTheDrawBy2ToTheMinus32) {
    SeedRandom(5489);
    EXPECT_EQ(RandomUnit(), double(kReference5489[0]) / 4294967296.0);
    EXPECT_EQ(RandomFloat(10.0f), float(10.0 * (double(kReference5489[1]) / 4294967296.0)));
    // The range is taken from the smaller bound whatever the order.
    float v = RandomFloatRange(3.0f, 1.0f);
    EXPECT_EQ(v, 1.0f + float(2.0 * (double(kReference5489[2]) / 4294967296.0)));
    SeedRandom(1);
    for (int i = 0; i < 2000; ++i) {
        double u = RandomUnit();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

}  // namespace
