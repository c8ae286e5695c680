// The mothership's flight, its animations and its destruction.
#include <gtest/gtest.h>

#include "game/play/game_state.h"
#include "game/play/mothership.h"
#include "tests/game/play/play_fixture.h"

using namespace playtest;

namespace {

// Drives the mothership's update, spawn and destruction functions one call at a time on a started
// game and checks the global gMothership after each. Flight is animated in steps of frameCount
// frames, each held for frameDelay updates; baseFrame selects the sheet, with 8 seen for cruising
// right and 24 for a tumble right. Destruction counts a kill and must leave frameDelay at zero,
// which the next cruise then inherits. Random draws come from SeedRandom, so the spawn and cruise
// tests depend on the seeds they set.
class MothershipTest : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        if (HasFatalFailure()) return;
        StartOnly();
    }
};

}  // namespace

// Right after StartGame the mothership is absent, at y 25, with a frame delay of 2.
TEST_F(MothershipTest, StartsAbsentAtHalfItsHeight) {
    EXPECT_EQ(gMothership.state, kMotherAbsent);
    EXPECT_EQ(gMothership.y, 25);
    EXPECT_EQ(gMothership.frameDelay, 2);
}

// Only the day and month are compared; a string cut short before the month is not festive.
TEST(MothershipDate, TheFestiveSheetOnlyOnTheTwentyFifthOfDecember) {
    EXPECT_TRUE(IsFestiveDate("25 DEC 2026"));
    EXPECT_FALSE(IsFestiveDate("24 DEC 2026"));
    EXPECT_FALSE(IsFestiveDate("25 NOV 2026"));
    EXPECT_FALSE(IsFestiveDate("25 DE"));
}

// Eight animation steps held for two updates each end the destroyed state after 8 × 2 = 16
// updates; the 100 cap stops a loop that never leaves that state.
TEST_F(MothershipTest, DestructionRunsEightStepsAtTheFlightsDelayAndLeavesDelayZero) {
    gMothership.state = kMotherFlying;
    gMothership.baseFrame = 8;
    gMothership.frameDelay = 2;
    gMothership.x = 300;
    DestroyMothership();
    int32_t updates = 0;
    while (gMothership.state == kMotherDestroyed && updates < 100) {
        UpdateMothership();
        ++updates;
    }
    EXPECT_EQ(updates, 16);
    EXPECT_EQ(gMothership.frameDelay, 0);
    EXPECT_EQ(gMothership.frameCount, 0);
    EXPECT_EQ(gGame.killCounts[kKillMotherships], 1u);
}

// With frameDelay 0 the frame changes on every update, and four updates at speed 4 move x from 100
// to 116.
TEST_F(MothershipTest, AfterADestructionTheNextCruiseAnimatesEveryFrame) {
    gMothership = Mothership{};
    gMothership.y = 25;
    gMothership.frameDelay = 0;
    gMothership.state = kMotherFlying;
    gMothership.baseFrame = 8;
    gMothership.speed = 4;
    gMothership.x = 100;
    gMothership.frameCount = 4;
    SeedRandom(7);  // draws no stop and no tumble in these four frames
    int32_t changes = 0;
    int32_t last = gMothership.frame;
    for (int32_t k = 0; k < 4; ++k) {
        UpdateMothership();
        ASSERT_EQ(gMothership.baseFrame, 8);
        changes += gMothership.frame != last;
        last = gMothership.frame;
    }
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(gMothership.x, 116);
}

// A tumble of eight steps held four updates each lasts 32 updates; only steps 0 to 2 and 7 move,
// two pixels a time, and afterwards the sheet is back to cruising right with delay 2.
TEST_F(MothershipTest, ATumbleStandsStillInItsMiddleStepsAndReturnsToCruising) {
    gMothership.state = kMotherFlying;
    gMothership.baseFrame = 24;  // tumbling right
    gMothership.frame = 0;
    gMothership.frameDelay = 4;
    gMothership.frameCount = 8;
    gMothership.delayCounter = 0;
    gMothership.speed = 5;
    gMothership.x = 300;
    int32_t moved = 0;
    for (int32_t k = 0; k < 32; ++k) {
        const int32_t x = gMothership.x;
        const int32_t frame = gMothership.frame;
        UpdateMothership();
        if (gMothership.x != x) {
            ++moved;
            EXPECT_EQ(gMothership.x - x, 2);
            EXPECT_TRUE(frame < 3 || frame > 6) << frame;
        }
    }
    EXPECT_EQ(moved, 16);  // steps 0-2 and 7, four frames each
    EXPECT_EQ(gMothership.baseFrame, 8);
    EXPECT_EQ(gMothership.frameDelay, 2);
}

// From x 3, one update at speed -5 takes it past the left edge.
TEST_F(MothershipTest, LeavingTheScreenMakesItAbsent) {
    gMothership.state = kMotherFlying;
    gMothership.baseFrame = 0;
    gMothership.speed = -5;
    gMothership.x = 3;
    UpdateMothership();
    EXPECT_EQ(gMothership.state, kMotherAbsent);
}

// 30000 tries at about one in 300 expect around 100 spawns; 60 to 140 allows for chance. A
// right-moving mothership enters at 0 and a left-moving one at 800, at speed 4 or 5.
TEST_F(MothershipTest, AppearsAboutOnceInThreeHundredFramesAtAnEdge) {
    SeedRandom(99);
    int32_t spawns = 0;
    for (int32_t k = 0; k < 30000; ++k) {
        gMothership.state = kMotherAbsent;
        TrySpawnMothership();
        if (gMothership.state != kMotherFlying) continue;
        ++spawns;
        const bool right = gMothership.baseFrame == 8;
        EXPECT_EQ(gMothership.x, right ? 0 : 800);
        EXPECT_EQ(std::abs(gMothership.speed) == 4 || std::abs(gMothership.speed) == 5, true);
        EXPECT_EQ(gMothership.speed > 0, right);
    }
    EXPECT_GT(spawns, 60);
    EXPECT_LT(spawns, 140);
}
