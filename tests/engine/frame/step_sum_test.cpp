#include "engine/frame/step_sum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The additions made one by one, as a frame wait on the test clock once made them.
int64_t OneByOne(float* sum, double step, float limit) {
    int64_t steps = 0;
    while (*sum < limit) {
        *sum += step;
        ++steps;
    }
    return steps;
}

void ExpectSameAsOneByOne(float start, double step, float limit) {
    float bulk = start, single = start;
    const int64_t bulkSteps = AddStepsUntil(&bulk, step, limit);
    const int64_t singleSteps = OneByOne(&single, step, limit);
    EXPECT_EQ(bulkSteps, singleSteps) << start << " + " << step << " up to " << limit;
    EXPECT_EQ(bulk, single) << start << " + " << step << " up to " << limit;
}

// Frame-like sums and steps, sums that cross powers of two, steps that land exactly halfway
// between two floats (where the last bit of the sum decides the rounding), and a start at or
// past the limit.
TEST(StepSum, GivesWhatAddingOneStepAtATimeGives) {
    const float third = 1.0f / 30.0f;
    struct Case {
        float start;
        double step;
        float limit;
    };
    for (const Case& c : {Case{0.0f, 1e-5, third}, Case{0.0021f, 1e-5, third}, Case{0.0f, 1e-6, third},
                          Case{0.01f, 3e-7, 0.02f}, Case{0.0156249f, 1e-5, 0.5f}, Case{0.0f, 1e-4, 4.0f},
                          Case{0.25f, std::ldexp(3.0, -26), 0.25f + std::ldexp(2000.0, -25)},
                          Case{0.25f + std::ldexp(1.0f, -25), std::ldexp(3.0, -26), 0.25f + std::ldexp(2000.0, -25)},
                          Case{0.0f, std::ldexp(3.0, -27), 0.1f}, Case{0.25f, std::ldexp(1.0, -24), 0.26f},
                          Case{third, 1e-5, third}, Case{0.5f, 1e-5, 0.1f},
                          Case{1e-40f, 1e-5, 0.01f}})
        ExpectSameAsOneByOne(c.start, c.step, c.limit);

    std::mt19937 random(2026);
    std::uniform_real_distribution<double> exponent(-7.0, 0.0), fraction(0.0, 1.0);
    for (int i = 0; i < 300; ++i) {
        const float limit = float(std::pow(10.0, exponent(random)));
        const double step = limit * std::pow(10.0, -1.0 - 4.0 * fraction(random));  // 10 to 10^5 steps
        ExpectSameAsOneByOne(float(limit * fraction(random)), step, limit);
    }
}

TEST(StepSum, AStepTooSmallToMoveTheSumIsRefused) {
    float sum = 1.0f;
    EXPECT_EQ(AddStepsUntil(&sum, 1e-9, 2.0f), -1);
    EXPECT_EQ(sum, 1.0f);
}

}  // namespace
