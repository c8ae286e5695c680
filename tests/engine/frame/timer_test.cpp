#include "engine/frame/timing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/frame/engine_state.h"
#include "platform/os/test_seam.h"

namespace {

constexpr int64_t kMs = 1'000'000;

// Each clock read moves the virtual clock on by 1 µs, so results below are exact to that.
class TimerCommands : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        os::test::ResetSeam();
        os::test::UseVirtualClock(true, 1000);
        os::test::SetPerformanceCounterAvailable(GetParam());
        gEngine.frame = FrameState{};
        ResetTimer();
    }
    void TearDown() override { os::test::ResetSeam(); }
    // With the counter the results are within a few reads; without it, to the millisecond.
    double Tolerance() const { return GetParam() ? 1e-5 : 1.5e-3; }
};

TEST_P(TimerCommands, FrameTimeMeasuresFromTheResetAndThenFromTheLastCall) {
    os::test::AdvanceVirtualClock(500 * kMs);
    EXPECT_NEAR(GetFrameTime(), 0.5, Tolerance());
    double again = GetFrameTime();
    EXPECT_GE(again, 0.0);
    EXPECT_LT(again, Tolerance());
    os::test::AdvanceVirtualClock(33 * kMs);
    EXPECT_NEAR(GetFrameTime(), 0.033, Tolerance());
}

TEST_P(TimerCommands, StoppedTimeStandsStillAndStartSkipsTheStoppedInterval) {
    os::test::AdvanceVirtualClock(2000 * kMs);
    EXPECT_EQ(Timer(kTimerStop), 0.0);
    os::test::AdvanceVirtualClock(5000 * kMs);
    EXPECT_NEAR(Timer(kTimerApplicationTime), 2.0, Tolerance());
    EXPECT_EQ(Timer(kTimerElapsedTime), 0.0);
    EXPECT_EQ(Timer(kTimerStop), 0.0);  // a second stop changes nothing
    EXPECT_NEAR(Timer(kTimerApplicationTime), 2.0, Tolerance());

    // Advance moves a stopped timer on by a tenth of a second.
    Timer(kTimerAdvance);
    EXPECT_NEAR(Timer(kTimerApplicationTime), 2.1, Tolerance());

    // Absolute time is never held.
    double absolute = Timer(kTimerAbsoluteTime);
    EXPECT_NEAR(absolute, os::test::VirtualNanoseconds() / 1e9, Tolerance());

    EXPECT_EQ(Timer(kTimerStart), 0.0);
    os::test::AdvanceVirtualClock(1000 * kMs);
    // The 5 s stopped are not counted; the 0.1 s advance is kept.
    EXPECT_NEAR(Timer(kTimerApplicationTime), 3.1, 3 * Tolerance());
}

TEST_P(TimerCommands, UnknownCommandAnswersMinusOneAndChangesNothing) {
    os::test::AdvanceVirtualClock(100 * kMs);
    FrameState before = gEngine.frame;
    EXPECT_EQ(Timer(7), -1.0);
    EXPECT_EQ(Timer(-1), -1.0);
    EXPECT_EQ(gEngine.frame.baseCount, before.baseCount);
    EXPECT_EQ(gEngine.frame.lastElapsedCount, before.lastElapsedCount);
    EXPECT_EQ(gEngine.frame.baseSeconds, before.baseSeconds);
    EXPECT_EQ(gEngine.frame.lastElapsedSeconds, before.lastElapsedSeconds);
    EXPECT_NEAR(GetFrameTime(), 0.1, Tolerance());
}

INSTANTIATE_TEST_SUITE_P(CounterAndMilliseconds, TimerCommands, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Counter" : "NoCounter"; });

TEST(Timer, WithoutACounterResultsHaveMillisecondResolution) {
    os::test::ResetSeam();
    os::test::UseVirtualClock(true, 1000);
    os::test::SetPerformanceCounterAvailable(false);
    gEngine.frame = FrameState{};
    ResetTimer();
    os::test::AdvanceVirtualClock(1'234'567'890);
    double t = GetFrameTime();
    EXPECT_NEAR(t * 1000.0, std::round(t * 1000.0), 1e-6);
    EXPECT_NEAR(t, 1.234, 1.5e-3);
    os::test::ResetSeam();
}

TEST(Timer, DelayAndMillisecondsFollowTheClock) {
    os::test::ResetSeam();
    os::test::UseVirtualClock(true, 1);
    uint32_t before = GetMilliseconds();
    Delay(40);
    EXPECT_EQ(GetMilliseconds() - before, 40u);
    os::test::ResetSeam();
}

TEST(Timer, PacedLoopOnTheVirtualClockEnds) {
    // The game's pacing: accumulate frame times until a thirtieth of a second.
    os::test::ResetSeam();
    os::test::UseVirtualClock(true, 10'000);
    gEngine.frame = FrameState{};
    ResetTimer();
    double waited = 0.0;
    int reads = 0;
    while (waited < 1.0 / 30.0) {
        waited += GetFrameTime();
        ++reads;
    }
    EXPECT_EQ(reads, 3334);
    os::test::ResetSeam();
}

}  // namespace
