#include <gtest/gtest.h>

#include <time.h>

#include <vector>

#include "engine/frame/engine_state.h"
#include "engine/kestrix.h"
#include "platform/os/clock.h"
#include "platform/os/test_seam.h"
#include "tests/support/engine_fixture.h"

namespace {

constexpr float kFrameSeconds = 1.0f / 30.0f;

// The wait exactly as a screen loop writes it with a busy loop on GetFrameTime.
void BusyWait() {
    float accumulated = 0.0f;
    while (accumulated < kFrameSeconds) accumulated += GetFrameTime();
}

int64_t ThreadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

TEST(FramePacingRealClock, WaitsTheWholeFrameTimeMostlyAsleep) {
    os::test::ResetSeam();
    gEngine.frame = FrameState{};
    ResetTimer();
    int64_t start = os::Nanoseconds();
    int64_t cpuStart = ThreadCpuNs();
    float waited = 0.0f;
    for (int i = 0; i < 3; ++i) waited += WaitFrameTime(kFrameSeconds);
    int64_t wall = os::Nanoseconds() - start;
    int64_t cpu = ThreadCpuNs() - cpuStart;
    EXPECT_GE(waited, 3 * kFrameSeconds);
    EXPECT_GE(wall, 99'000'000);
    // A busy wait would use the whole 100 ms; sleeping leaves at most the spins at the ends.
    EXPECT_LT(cpu, 20'000'000) << "thread CPU time in ns";
}

// The whole frame protocol on the virtual clock: window messages, the one-second
// frames-per-second timer, presenting; a loop paced either way sees the same frames.
class PacedEngineLoop : public ::testing::Test {
protected:
    struct Frame {
        int64_t start;
        int32_t fps;
    };
    std::vector<Frame> Run(bool sleeping) {
        kxtest::OpenEngine({.width = 160, .height = 120, .mode = 2, .virtualClock = true});
        gEngine.frame.frameCounter = 0;  // nothing left over from an earlier run
        gEngine.frame.framesPerSecond = 0;
        std::vector<Frame> frames;
        ResetTimer();
        for (int i = 0; i < 75 && UpdateFrame(); ++i) {
            frames.push_back({os::test::VirtualNanoseconds(), GetFPS()});
            ClearScreen();
            EndFrame();
            if (sleeping)
                WaitFrameTime(kFrameSeconds);
            else
                BusyWait();
        }
        kxtest::CloseEngine();
        gEngine.frame.frameCounter = 0;  // and nothing left over for later tests
        gEngine.frame.framesPerSecond = 0;
        return frames;
    }
};

TEST_F(PacedEngineLoop, SleepingAndBusyWaitingLoopsYieldTheSameFrames) {
    std::vector<Frame> busy = Run(false);
    std::vector<Frame> sleeping = Run(true);
    ASSERT_EQ(busy.size(), 75u);
    ASSERT_EQ(sleeping.size(), busy.size());
    for (size_t i = 0; i < busy.size(); ++i) {
        EXPECT_EQ(sleeping[i].start - sleeping[0].start, busy[i].start - busy[0].start) << "frame " << i;
        EXPECT_EQ(sleeping[i].fps, busy[i].fps) << "frame " << i;
    }
    EXPECT_GT(busy.back().fps, 0) << "the frames-per-second timer ran";
}

}  // namespace
