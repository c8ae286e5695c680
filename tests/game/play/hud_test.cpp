// The HUD as a picture, the charge meter's states, and the volume overlay.
#include <gtest/gtest.h>

#include "game/play/game_state.h"
#include "game/play/hud.h"
#include "game/play/volume.h"
#include "tests/game/play/play_fixture.h"
#include "tests/support/golden.h"

using namespace playtest;
using os::test::EventKind;

namespace {

// Checks the play screen's bottom strip by what it puts on the back buffer: a golden picture of
// the whole strip, then colour probes on the charge bar and the life icons. Each HUD test starts
// the game without its frame loop and clears the screen to black, so any pixel of a probed colour
// must come from DrawHud. The volume tests run the real loop through PlayGame, tapping keypad keys
// on chosen passes. AnyPixel masks off the top byte of each pixel, so only red, green and blue are
// compared.
class Hud : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        // When the engine failed to open, the game is not started, so StartOnly and the drawing
        // calls below never run on a missing engine.
        if (HasFatalFailure()) return;
        StartOnly();
        SetClearColor(0, 0, 0);
        ClearScreen();
    }
};

// Reads the rectangle back as a picture and reports whether any pixel's low 24 bits equal rgb; an
// empty picture gives false.
bool AnyPixel(int x, int y, int w, int h, uint32_t rgb) {
    kxtest::Picture p = kxtest::BackBufferPicture(x, y, w, h);
    for (uint32_t px : p.pixels)
        if ((px & 0xFFFFFF) == rgb) return true;
    return false;
}

}  // namespace

// Every field drawn in the strip is set to a value with a different digit count, so one golden
// image covers them all.
TEST_F(Hud, DrawsLivesScoreChargeAndKillCounts) {
    gGame.lives = 2;
    gGame.score = 1234567;
    gGame.charge = 40;
    gGame.killCounts[0] = 1;
    gGame.killCounts[1] = 22;
    gGame.killCounts[2] = 333;
    gGame.killCounts[3] = 4444;
    DrawHud();
    EXPECT_TRUE(kxtest::MatchesGolden(kxtest::BackBufferPicture(0, 540, 800, 60), "game/hud.png"));
}

TEST_F(Hud, TheMeterAtZeroShowsAnEmptyBarAndBelowZeroShowsChrg) {
    struct Case {
        int32_t charge;
        bool green, yellow;
    } cases[] = {{0, false, false}, {-1, false, true}, {-14, false, true}, {2, true, false}, {100, true, false}};
    // The screen is cleared on each case so a colour left by the previous charge cannot satisfy
    // the next case's probes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charge);
        ClearScreen();
        gGame.charge = c.charge;
        DrawHud();
        // The bar is 125 x 25 at (662, 572), red under the green charge.
        EXPECT_EQ(AnyPixel(662, 572, 125, 25, 0xFF0000), c.charge < 100);
        // Red must show for every charge below 100, including zero and the negative cases, while
        // green shows only for positive charges and yellow only for negative ones.
        EXPECT_EQ(AnyPixel(662, 572, 125, 25, 0x00FF00), c.green);
        EXPECT_EQ(AnyPixel(662, 572, 125, 25, 0xFFFF00), c.yellow);
    }
}

// The rectangle is where the life icons would be; every pixel must stay black.
TEST_F(Hud, NoLifeIconsWithoutLives) {
    gGame.lives = 0;
    DrawHud();
    kxtest::Picture icons = kxtest::BackBufferPicture(525, 565, 102, 35);
    for (uint32_t px : icons.pixels) ASSERT_EQ(px & 0xFFFFFF, 0u);
}

// The expected values show a truncating conversion: the test expects three 0.01f steps up from
// zero to show 0, 1, 2, and three steps down from 1 to show 99, 98, 97, with exactly 1 showing
// 100.
TEST(VolumeArithmetic, PercentagesAreTruncatedFromFloatSteps) {
    float up = 0.0f;
    std::vector<int32_t> shown;
    for (int i = 0; i < 3; ++i) shown.push_back(VolumePercent(up += 0.01f));
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 2}));
    float down = 1.0f;
    shown.clear();
    for (int i = 0; i < 3; ++i) shown.push_back(VolumePercent(down -= 0.01f));
    EXPECT_EQ(shown, (std::vector<int32_t>{99, 98, 97}));
    EXPECT_EQ(VolumePercent(1.0f), 100);
}

// At 1.0 the shot sound is expected at 0.7, and 0.3 itself already gives silence.
TEST(VolumeArithmetic, TheShotSoundIsQuieterAndSilentAtPointThreeOrBelow) {
    EXPECT_EQ(ShotVolume(0.3f), 0.0f);
    EXPECT_EQ(ShotVolume(0.0f), 0.0f);
    EXPECT_GT(ShotVolume(0.31f), 0.0f);
    EXPECT_FLOAT_EQ(ShotVolume(1.0f), 0.7f);
}

class VolumeOverlay : public PlayFixture {};

TEST_F(VolumeOverlay, KeypadKeysStepTheVolumeAndShowTheBarForTwentyFrames) {
    gGame.volume = 0.995f;
    std::vector<float> volumes;
    std::vector<bool> barShown;
    PlayGame(
        [&](uint32_t pass) {
            if (pass == 2) TapKeyNextFrame(107);  // keypad plus: up to 1, no further
            if (pass == 4) TapKeyNextFrame(109);  // keypad minus
            if (pass >= 3 && pass <= 6) volumes.push_back(gGame.volume);
            // The bar's red end at (787, 20) shows while the timer runs.
            if (pass >= 5) barShown.push_back(AnyPixel(780, 14, 6, 20, 0xFF0000));
        },
        30);
    // Passes 3 to 6 are recorded: pass 3 sees the plus tap clamped at 1.0 from 0.995, and pass 5
    // sees one minus step, 0.99.
    ASSERT_EQ(volumes.size(), 4u);
    EXPECT_EQ(volumes[0], 1.0f);
    EXPECT_EQ(volumes[2], 1.0f - 0.01f);
    // From pass 5, after the minus tap, the bar must show for exactly twenty recorded passes and
    // be gone on the two after them.
    ASSERT_GE(barShown.size(), 22u);
    for (size_t i = 0; i < 20; ++i) EXPECT_TRUE(barShown[i]) << i;
    EXPECT_FALSE(barShown[20]);
    EXPECT_FALSE(barShown[21]);
}

// Starting at 0.005, the first minus step would go below zero and is clamped to 0; the second
// leaves it at 0.
TEST_F(VolumeOverlay, TheVolumeStopsAtZero) {
    gGame.volume = 0.005f;
    PlayGame(
        [&](uint32_t pass) {
            if (pass == 2) TapKeyNextFrame(109);
            if (pass == 4) TapKeyNextFrame(109);
        },
        6);
    EXPECT_EQ(gGame.volume, 0.0f);
}
