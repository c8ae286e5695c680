// Effects: the fire, the particles of the cannon's explosion, the stars and the background
// sequence.
#include <gtest/gtest.h>

#include "game/play/background.h"
#include "game/play/fire_effect.h"
#include "game/play/game_loop.h"
#include "game/play/game_state.h"
#include "game/play/player_explosion.h"
#include "game/play/shots.h"
#include "game/play/stars.h"
#include "game/play/waves.h"
#include "tests/game/play/play_fixture.h"

using namespace playtest;

TEST(Fire, OneUpdateFromColdMatchesTheValuesWorkedOutByHand) {
    gFire = FireState{};
    UpdateFire();
    // The generator from 1 gives 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962,
    // 24464: columns 0 to 5 get fuel 255, 0, 0 (kept), 0, 0 (kept), 0.
    const uint8_t* h = gFire.heat;
    auto at = [&](int r, int x) { return int(h[256 * r + x]); };
    EXPECT_EQ(at(263, 0), 255);
    for (int x = 1; x <= 5; ++x) EXPECT_EQ(at(263, x), 0) << x;
    EXPECT_EQ(at(262, 0), 252);  // fed the row above, then cooled by 3
    // Row 261, column 0: (255 + row 261's last byte 0 + 0 + 255) / 4.
    EXPECT_EQ(at(261, 0), 127);
    // Column 1: its left neighbour was already cooled to 252: (0 + 252 + 0 + 0) / 4.
    EXPECT_EQ(at(261, 1), 63);
    // Row 260 was fed from row 261 before it: only its lower neighbour, the fresh fuel 255.
    EXPECT_EQ(at(260, 0), 63);
    EXPECT_EQ(at(260, 1), 0);
    EXPECT_EQ(at(259, 0), 0);
}

TEST(Fire, PaletteRunsFromBlackThroughRedAndYellowToWhite) {
    BuildFirePalette();
    const uint32_t* p = gFire.palette;
    EXPECT_EQ(p[0], 0xFF000000u);
    EXPECT_EQ(p[1], 0xFF040000u);
    EXPECT_EQ(p[63], 0xFFFC0000u);
    EXPECT_EQ(p[64], 0xFFFF0000u);
    EXPECT_EQ(p[127], 0xFFFFFC00u);
    EXPECT_EQ(p[128], 0xFFFFFF80u);
    EXPECT_EQ(p[129], 0xFFFFFF80u);
    EXPECT_EQ(p[254], 0xFFFFFFFEu);
    EXPECT_EQ(p[255], 0xFFFFFFFFu);
}

namespace {
class Effects : public PlayFixture {};
}  // namespace

TEST_F(Effects, TheFireLeavesTheLowest90RowsUncovered) {
    SetClearColor(0, 0, 255);
    ClearScreen();
    for (int k = 0; k < 300; ++k) DrawFire();  // long enough for flames to reach the top
    EXPECT_EQ(BackBufferPixel(400, 595), 0x0000FFu);
    EXPECT_EQ(BackBufferPixel(400, 515), 0x0000FFu);
    EXPECT_NE(BackBufferPixel(400, 480), 0x0000FFu);
}

TEST_F(Effects, ParticlesSprayFromTheCannonFallAndLieOnTheLowerEdge) {
    StartOnly();
    gGame.player.state = kPlayerExploding;
    gGame.player.x = 5;  // at the left edge: some particles leave sideways
    ExplodePlayer();
    EXPECT_EQ(gGame.player.frame, 3);
    for (int32_t i = 0; i < kParticleCount; ++i) {
        for (const Particle* p : {&gParticlesA[i], &gParticlesB[i]}) {
            EXPECT_LE(std::abs(p->x - 5), 4);
            EXPECT_LE(std::abs(p->y - gGame.player.y), 4);
            EXPECT_GE(p->dy, -11);
            EXPECT_LE(p->dy, -5);
        }
        EXPECT_LT(gParticlesB[i].frame, 7);
    }
    int32_t landed = 0, pinned = 0;
    bool wasDown[2][kParticleCount] = {};
    for (int32_t k = 0; k < kDeathDelay - 1; ++k) {
        UpdatePlayerExplosion();
        for (int32_t set = 0; set < 2; ++set) {
            for (int32_t i = 0; i < kParticleCount; ++i) {
                const Particle& p = set ? gParticlesB[i] : gParticlesA[i];
                ASSERT_GE(p.x, 0);
                ASSERT_LE(p.x, 800);
                ASSERT_GE(p.y, 0);
                ASSERT_LE(p.y, 600);
                pinned += p.x == 0;
                // Once down it lies there: no sideways movement, set B at frame 0.
                if (wasDown[set][i]) {
                    EXPECT_EQ(p.y, 600);
                    EXPECT_EQ(p.dx, 0);
                    if (set) {
                        EXPECT_EQ(p.frame, 0);
                    }
                    ++landed;
                }
                wasDown[set][i] = p.y == 600;
            }
        }
    }
    EXPECT_GT(landed, 0);
    EXPECT_GT(pinned, 0);
    EXPECT_EQ(gGame.player.deathTimer, kDeathDelay - 1);
    EXPECT_EQ(gGame.player.state, kPlayerExploding);
}

TEST_F(Effects, StarsFallAtTheirKindsSpeedAndWrap) {
    StartOnly();
    for (const Star& s : gStars) {
        EXPECT_GE(s.x, 0);
        EXPECT_LT(s.x, 800);
        EXPECT_LT(s.y, 600);
        EXPECT_EQ(s.brightness, s.kind == 1 ? 128 : 255);
    }
    gStars[0] = Star{10, 599, 2, 255};
    gStars[1] = Star{10, 100, 1, 128};
    UpdateStars();
    EXPECT_EQ(gStars[0].y, 3);
    EXPECT_EQ(gStars[1].y, 102);
}

TEST_F(Effects, EveryThirdWaveFadesInTheNextBackgroundUnlessTheWaveIsRebuilt) {
    StartOnly();
    EXPECT_EQ(gBackground.counter, 1);
    gGame.waveNumber = 3;
    SetUpWave();
    EXPECT_EQ(gBackground.counter, 2);
    EXPECT_NE(gBackground.image, 0u);
    EXPECT_NE(GetImageWidth(gBackground.image), 0);
    const uint32_t second = gBackground.image;

    // Destroyed in wave 4: the rebuilt wave keeps its background.
    ClearShots();
    const Player& p = gGame.player;
    SpawnShot(p.x, p.y - 10, 0, 6, kEnemyShot);
    UpdateShots();
    ASSERT_EQ(gGame.player.state, kPlayerExploding);
    EXPECT_TRUE(gGame.waveRestart);
    for (int32_t k = 0; k < kDeathDelay; ++k) UpdatePlayerExplosion();
    EXPECT_EQ(gGame.player.state, kPlayerAlive);
    EXPECT_EQ(gBackground.counter, 2);
    EXPECT_EQ(gBackground.image, second);
    EXPECT_FALSE(gGame.waveRestart);

    // Wave 7 loads the next in turn, and the counter goes on 2, 0, 1 across games.
    gGame.waveNumber = 6;
    SetUpWave();
    EXPECT_EQ(gBackground.counter, 0);
    gGame.waveNumber = 4;
    SetUpWave();
    EXPECT_EQ(gBackground.counter, 0);
    EndGame();
    started_ = false;
    StartOnly();
    gGame.waveNumber = 9;
    SetUpWave();
    EXPECT_EQ(gBackground.counter, 1);
}

TEST_F(Effects, TheBackgroundScrollsOnePixelPerFrameInTheGame) {
    const float start = gBackground.scrollOffset;
    uint32_t passes = 0;
    PlayGame([&](uint32_t pass) { passes = pass; }, 10);
    // The intro's 64 frames and every pass of the game each add one.
    EXPECT_EQ(gBackground.scrollOffset, start + 64.0f + float(passes));
}
