#pragma once
// The play screen under test: the engine at 800x600 on the virtual clock, the game's pack
// mounted, the menu's fonts and background in place, and helpers to run the real game
// loop while looking at it pass by pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/kestrix.h"
#include "platform/os/test_seam.h"
#include "tests/support/golden.h"

namespace playtest {

class PlayFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs RunGame; `onPass` sees every pass of the frame loop (after the wave step).
    // Escape is pressed after pass `maxPasses`, ending the game in the next one; at game over, the game-over
    // screen and the high-score entry are closed at once.
    void PlayGame(std::function<void(uint32_t pass)> onPass, uint32_t maxPasses = 100000);
    // The game's start (assets, stars, player, mothership, wave 0 with its intro) without
    // the frame loop, for tests that drive single steps; the game's end in TearDown.
    void StartOnly();

    bool started_ = false;
};

// A key pressed at the next engine frame and released `holdFrames` later.
void TapKeyNextFrame(uint32_t key, uint32_t holdFrames = 1);
void ScheduleAt(uint64_t frame, os::test::EventKind kind, int a = 0, int b = 0);

// The screen as the game-over screen left it (empty when there was none).
extern kxtest::Picture gGameOverPicture;

// A 32-bit ARGB pixel of the back buffer.
uint32_t BackBufferPixel(int x, int y);

}  // namespace playtest
