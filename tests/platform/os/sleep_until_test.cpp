/*
 * Checks SleepUntil against the test seam's virtual clock and against the real clock, and checks
 * that the millisecond time and the performance counter follow the same clock. The fixture resets
 * the seam after every test.
 */
#include <gtest/gtest.h>

#include "platform/os/clock.h"
#include "platform/os/test_seam.h"

namespace {

class SleepUntil : public ::testing::Test {
protected:
    void TearDown() override { os::test::ResetSeam(); }
};

TEST_F(SleepUntil, VirtualSleepEndsOnTheLastReadStepBeforeTheDeadline) {
    os::test::ResetSeam();
    os::test::UseVirtualClock(true, 10000);
    int64_t start = os::test::VirtualNanoseconds();
    os::SleepUntil(start + 1'234'567);
    // With 10000 ns steps, 1,234,567 ns holds 123 whole steps, so the clock stops at 1,230,000,
    // short of the deadline.
    EXPECT_EQ(os::test::VirtualNanoseconds() - start, 1'230'000) << "whole read steps only";
    int64_t now = os::test::VirtualNanoseconds();
    os::SleepUntil(now - 5);
    os::SleepUntil(now);
    EXPECT_EQ(os::test::VirtualNanoseconds(), now) << "a deadline that has passed is no sleep";
    EXPECT_EQ(os::SleepLateness(), 0);
}

TEST_F(SleepUntil, RealSleepNeverEndsBeforeItsDeadline) {
    os::test::ResetSeam();
    for (int i = 0; i < 5; ++i) {
        int64_t deadline = os::Nanoseconds() + 2'000'000;
        os::SleepUntil(deadline);
        EXPECT_GE(os::Nanoseconds(), deadline);
    }
    EXPECT_GE(os::SleepLateness(), 0);
    // Over five 2 ms sleeps, lateness must stay between 0 and half a millisecond.
    EXPECT_LE(os::SleepLateness(), 500'000);
    // The same clock as the millisecond time and the performance counter.
    int64_t counter = os::QueryPerformanceCounter();
    EXPECT_LE(counter, os::Nanoseconds());
    // Milliseconds is the nanosecond time divided by 1,000,000 and cut to 32 bits, allowing 2 ms
    // between the two reads.
    EXPECT_NEAR(double(os::Milliseconds()), double(uint32_t(os::Nanoseconds() / 1'000'000)), 2.0);
}

}  // namespace
