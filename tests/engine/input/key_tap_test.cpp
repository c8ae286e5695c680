/*
 * Checks how scripted key presses and releases, delivered through the message pump, become
 * IsKeyDown, IsKeyHit and queued-character results, with one UpdateFrame per scripted frame.
 * Script events are stamped with frame numbers relative to f_, so an event at f_ + 1 arrives in
 * the first Frame() call. The fixture opens a small engine on a virtual clock and flushes keys
 * first, so nothing left over from opening reaches a test.
 */
#include <gtest/gtest.h>

#include "engine/kestrix.h"
#include "platform/os/test_seam.h"
#include "tests/support/engine_fixture.h"

namespace {

using os::test::EventKind;

constexpr int kSpace = 32;

// Keys through the real message pump, one UpdateFrame per frame of the script.
class KeyTaps : public kxtest::EngineFixture {
protected:
    void SetUp() override {
        Open({.width = 160, .height = 120, .mode = 2, .virtualClock = true});
        FlushKeys();
        // Read after FlushKeys, so script frames count from the state each test starts in.
        f_ = os::FrameNumber();
    }
    // An ASSERT in a void helper returns only from the helper, so the calling test keeps running
    // after a failed frame.
    void Frame() { ASSERT_EQ(UpdateFrame(), 1); }
    uint64_t f_ = 0;
};

TEST_F(KeyTaps, ATapWithinOneFrameIsOneHitInTheFrameThatFollowsAndGoneAfter) {
    // Pressed and released between two frames: both messages come in the same pump.
    os::test::SetScript({{f_ + 1, EventKind::KeyDown, kSpace}, {f_ + 1, EventKind::KeyUp, kSpace}});
    Frame();
    EXPECT_EQ(IsKeyDown(kSpace), 0) << "the key is up again";
    EXPECT_EQ(IsKeyHit(kSpace), 1);
    // Reading a hit consumes it, so a second read in the same frame gives 0.
    EXPECT_EQ(IsKeyHit(kSpace), 0) << "seen once";
    Frame();
    EXPECT_EQ(IsKeyHit(kSpace), 0);
    // The character queue still holds the tap after its hit state has lapsed.
    EXPECT_EQ(GetKeyChar(), ' ') << "the tap is queued as before";
}

TEST_F(KeyTaps, AnUnaskedTapLapsesAtTheNextFrame) {
    os::test::SetScript({{f_ + 1, EventKind::KeyDown, kSpace}, {f_ + 1, EventKind::KeyUp, kSpace}});
    Frame();  // a screen that does not look at the key
    // This second frame is where the unread tap lapses.
    Frame();
    EXPECT_EQ(IsKeyHit(kSpace), 0) << "a tap never fires a frame later, on another screen";
    Frame();
    EXPECT_EQ(IsKeyHit(kSpace), 0);
}

TEST_F(KeyTaps, AHeldKeyAutoRepeatsAndIsUpAtOnceWhenReleased) {
    os::test::SetScript({{f_ + 1, EventKind::KeyDown, kSpace},
                         {f_ + 2, EventKind::KeyDown, kSpace, 1},
                         {f_ + 3, EventKind::KeyDown, kSpace, 1},
                         {f_ + 4, EventKind::KeyUp, kSpace}});
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_EQ(IsKeyHit(kSpace), 1) << "frame " << i;
        EXPECT_EQ(IsKeyHit(kSpace), 0);
    }
    Frame();
    EXPECT_EQ(IsKeyDown(kSpace), 0);
    EXPECT_EQ(IsKeyHit(kSpace), 0) << "every press was already taken";
}

TEST_F(KeyTaps, AKeyHeldOverFramesUnreadAndThenReleasedIsNoTap) {
    os::test::SetScript({{f_ + 1, EventKind::KeyDown, kSpace}, {f_ + 3, EventKind::KeyUp, kSpace}});
    Frame();
    EXPECT_EQ(IsKeyDown(kSpace), 1);
    Frame();
    // The release arrives in this third frame, after earlier frames already showed the key down,
    // so no hit is kept for it.
    Frame();
    EXPECT_EQ(IsKeyDown(kSpace), 0);
    EXPECT_EQ(IsKeyHit(kSpace), 0) << "only a press that no frame could see is kept";
}

TEST_F(KeyTaps, ADownInOneFrameAndUpInTheNextIsSeenAsDownFirst) {
    os::test::SetScript({{f_ + 1, EventKind::KeyDown, kSpace}, {f_ + 2, EventKind::KeyUp, kSpace}});
    Frame();
    EXPECT_EQ(IsKeyHit(kSpace), 1);
    Frame();
    EXPECT_EQ(IsKeyHit(kSpace), 0);
    EXPECT_EQ(IsKeyDown(kSpace), 0);
}

TEST_F(KeyTaps, FlushKeysForgetsATap) {
    os::test::SetScript({{f_ + 1, EventKind::KeyDown, kSpace}, {f_ + 1, EventKind::KeyUp, kSpace}});
    Frame();
    // The flush runs before anything reads the hit.
    FlushKeys();
    EXPECT_EQ(IsKeyHit(kSpace), 0);
}

}  // namespace
