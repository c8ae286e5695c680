// The game loop run for real: its start, the fire cadence and charge, death and rebuild,
// game over, Escape and pause, all through scripted input on the virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "game/play/enemies.h"
#include "game/play/game_loop.h"
#include "game/play/game_state.h"
#include "game/play/shots.h"
#include "tests/game/play/play_fixture.h"

using namespace playtest;
using os::test::EventKind;

namespace {

class GameLoop : public PlayFixture {};

// An enemy shot that reaches the cannon's centre in the next pass.
void ShootPlayer() {
    const Player& p = gGame.player;
    SpawnShot(p.x, p.y - 10, 0, 6, kEnemyShot);
}

int32_t CountActiveShots(int32_t owner) {
    int32_t n = 0;
    for (const Shot& s : gShots) n += s.active && s.owner == owner;
    return n;
}

}  // namespace

TEST_F(GameLoop, FirstPassHasTheFreshStateAndTheFirstFormationMarchingRight) {
    GameState seen;
    std::vector<Enemy> enemies;
    PlayGame(
        [&](uint32_t pass) {
            if (pass != 1) return;
            seen = gGame;
            enemies.assign(gEnemies, gEnemies + gGame.enemyCount);
        },
        1);
    EXPECT_EQ(seen.score, 0u);
    EXPECT_EQ(seen.lives, 3);
    EXPECT_EQ(seen.charge, 100);
    EXPECT_EQ(seen.waveNumber, 0);
    EXPECT_EQ(seen.attackClock, 0);
    EXPECT_EQ(seen.attackThreshold, 500);
    EXPECT_EQ(seen.player.x, 400);
    EXPECT_EQ(seen.player.y, 538);
    ASSERT_EQ(enemies.size(), 9u);
    // Formation 0: three rows of three in columns 2 to 4, moved once by 2 pixels.
    for (int32_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(enemies[i].x, 160 + 80 * (2 + i % 3) + 2);
        EXPECT_EQ(enemies[i].y, 75 + 55 * (i / 3));
        EXPECT_EQ(enemies[i].baseFrame, 9 * (i / 3));
        EXPECT_EQ(enemies[i].mode, kModeMarching);
        EXPECT_EQ(enemies[i].speed, 2);
    }
}

TEST_F(GameLoop, AVolleyNeedsAFreshKeyDownAndFollowsTheAutoRepeat) {
    // Space held from pass 5 with a repeat every other frame, as a 15 Hz auto-repeat.
    std::vector<uint32_t> volleys;
    std::vector<int32_t> charges;
    PlayGame(
        [&](uint32_t pass) {
            if (pass == 4) {
                const uint64_t next = GetEngineFrame() + 1;
                for (uint64_t f = 0; f < 20; f += 2) ScheduleAt(next + f, EventKind::KeyDown, kKeySpace, f ? 1 : 0);
                ScheduleAt(next + 20, EventKind::KeyUp, kKeySpace);
            }
            if (gGame.player.fireState == kFireFired) volleys.push_back(pass);
            if (pass >= 5) charges.push_back(gGame.charge);
        },
        40);
    // Before the k-th volley the charge is 100 - 14 (k - 1): the eighth leaves -13, and the
    // later repeats find the charge still below 1.
    ASSERT_EQ(volleys.size(), 8u);
    for (size_t i = 0; i < volleys.size(); ++i) EXPECT_EQ(volleys[i], 5 + 2 * i);
    // Each volley costs 15; frames that start ready regain 1.
    EXPECT_EQ(charges[0], 85);
    EXPECT_EQ(charges[1], 85);
    EXPECT_EQ(charges[2], 71);
}

TEST_F(GameLoop, AtChargeOneAVolleyShowsChrgForFifteenFramesAndTheNextComesSixteenLater) {
    uint32_t firstVolley = 0, secondVolley = 0;
    std::vector<int32_t> shownCharge;
    bool yellowShown = false;
    PlayGame(
        [&](uint32_t pass) {
            if (pass == 3) {
                gGame.charge = 0;  // this pass regains 1: the volley of the next starts at 1
                // Space pressed anew every frame from the next one on.
                const uint64_t next = GetEngineFrame() + 1;
                for (uint64_t f = 0; f < 30; ++f) {
                    ScheduleAt(next + f, EventKind::KeyDown, kKeySpace, f ? 1 : 0);
                }
            }
            if (gGame.player.fireState == kFireFired) {
                if (!firstVolley)
                    firstVolley = pass;
                else if (!secondVolley)
                    secondVolley = pass;
            }
            if (firstVolley && pass >= firstVolley && pass <= firstVolley + 16) shownCharge.push_back(gGame.charge);
            if (pass == firstVolley) {
                // The meter's text, centred on (725, 582), is yellow "CHRG".
                kxtest::Picture meter = kxtest::BackBufferPicture(700, 572, 50, 25);
                for (uint32_t px : meter.pixels) yellowShown |= (px & 0xFFFFFF) == 0xFFFF00;
            }
        },
        40);
    ASSERT_NE(firstVolley, 0u);
    EXPECT_EQ(secondVolley, firstVolley + 16);
    ASSERT_EQ(shownCharge.size(), 17u);
    EXPECT_EQ(shownCharge[0], -14);
    // The HUD of the volley's pass and of the next 14 shows a negative charge.
    for (size_t i = 0; i <= 14; ++i) EXPECT_LT(shownCharge[i == 0 ? 0 : i], 0) << i;
    EXPECT_EQ(shownCharge[15], 0);
    EXPECT_TRUE(yellowShown);
}

TEST_F(GameLoop, PlayerShotsMoveInTheFrameTheyAreFiredAndStartFourPixelsBelowTheCannon) {
    std::vector<Shot> shots;
    PlayGame(
        [&](uint32_t pass) {
            if (pass == 2) TapKeyNextFrame(kKeySpace);
            if (pass == 3)
                for (const Shot& s : gShots)
                    if (s.active && s.owner == kPlayerShot) shots.push_back(s);
        },
        3);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].x, 400 - 15);
    EXPECT_EQ(shots[1].x, 400 + 15);
    EXPECT_EQ(shots[0].y, 538 + 4 - 8);
    EXPECT_EQ(shots[0].owner, kPlayerShot);
}

TEST_F(GameLoop, DeathExplodesForOneHundredTwentyFramesThenRebuildsTheWholeWave) {
    uint32_t hitPass = 0, backPass = 0;
    GameState atHit, afterRebuild;
    int32_t aliveAfterRebuild = 0;
    PlayGame(
        [&](uint32_t pass) {
            if (pass == 2) {
                // One enemy already gone, so the rebuild visibly brings it back.
                gEnemies[0].state = kEnemyGone;
                gGame.enemiesKilled = 1;
                ShootPlayer();
            }
            if (!hitPass && gGame.player.state == kPlayerExploding) {
                hitPass = pass;
                atHit = gGame;
            }
            if (hitPass && !backPass && gGame.player.state == kPlayerAlive) {
                backPass = pass;
                afterRebuild = gGame;
                for (int32_t i = 0; i < gGame.enemyCount; ++i) aliveAfterRebuild += gEnemies[i].state == kEnemyAlive;
            }
            // The hit clears every shot; enemies may fire again from the next pass on.
            if (pass == hitPass) {
                EXPECT_EQ(CountActiveShots(kPlayerShot) + CountActiveShots(kEnemyShot), 0);
            }
        },
        200);
    ASSERT_EQ(hitPass, 3u);
    EXPECT_EQ(atHit.lives, 2);
    EXPECT_EQ(atHit.player.frame, 3);
    EXPECT_EQ(atHit.player.deathTimer, 1);  // the explosion is updated in the pass of the hit
    EXPECT_EQ(backPass, hitPass + 119);
    EXPECT_EQ(afterRebuild.player.deathTimer, 120);
    EXPECT_EQ(afterRebuild.player.x, 400);
    EXPECT_EQ(afterRebuild.charge, 100);
    EXPECT_EQ(afterRebuild.waveNumber, 0);
    EXPECT_EQ(afterRebuild.enemiesKilled, 0);
    EXPECT_EQ(afterRebuild.attackClock, 0);
    EXPECT_EQ(aliveAfterRebuild, 9);
}

TEST_F(GameLoop, LosingTheLastLifeShowsGameOverInThePassTheDeathTimerReaches120) {
    uint32_t hitPass = 0, lastPass = 0;
    GameState atEnd;
    PlayGame(
        [&](uint32_t pass) {
            if (pass == 2) {
                gGame.lives = 1;
                ShootPlayer();
            }
            if (!hitPass && gGame.player.state == kPlayerExploding) hitPass = pass;
            lastPass = pass;
            atEnd = gGame;
        },
        400);
    ASSERT_EQ(hitPass, 3u);
    EXPECT_EQ(lastPass, hitPass + 119);
    EXPECT_EQ(atEnd.lives, 0);
    EXPECT_EQ(atEnd.player.deathTimer, 120);
    EXPECT_EQ(atEnd.waveNumber, 0);  // no rebuild without lives
    // "G A M E  O V E R" in white across the middle, over the last picture of the play.
    ASSERT_EQ(gGameOverPicture.width, 800);
    int32_t white = 0;
    for (int y = 150; y < 200; ++y)
        for (int x = 250; x < 550; ++x) white += (gGameOverPicture.at(x, y) & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_GT(white, 100);
}

TEST_F(GameLoop, EscapeEndsTheGameAtOnceWithoutTheGameOverScreen) {
    uint32_t lastPass = 0;
    PlayGame([&](uint32_t pass) {
        if (pass == 5) TapKeyNextFrame(kKeyEscape);
        lastPass = pass;
    });
    EXPECT_EQ(lastPass, 6u);
    EXPECT_EQ(gGameOverPicture.width, 0);
    EXPECT_EQ(gGame.lives, 3);
}

TEST_F(GameLoop, PauseWaitsForAKeyWithoutRunningTheGame) {
    uint64_t engineFrameBefore = 0, engineFrameAfter = 0;
    int32_t clockBefore = 0, clockAfter = 0;
    PlayGame(
        [&](uint32_t pass) {
            if (pass == 3) {
                TapKeyNextFrame('P');
                ScheduleAt(GetEngineFrame() + 30, EventKind::KeyDown, 'A');
            }
            if (pass == 3) {
                engineFrameBefore = GetEngineFrame();
                clockBefore = gGame.attackClock;
            }
            if (pass == 4) {
                engineFrameAfter = GetEngineFrame();
                clockAfter = gGame.attackClock;
            }
        },
        4);
    EXPECT_GE(engineFrameAfter - engineFrameBefore, 29u);
    EXPECT_EQ(clockAfter, clockBefore + 1);
}

TEST_F(GameLoop, ClearingTheFormationSetsUpTheNextWave) {
    int32_t waveSeen = -1;
    uint32_t killPass = 0;
    PlayGame(
        [&](uint32_t pass) {
            if (pass == 2) {
                for (int32_t i = 0; i < gGame.enemyCount; ++i) {
                    gEnemies[i].state = kEnemyGone;
                }
                gGame.enemiesKilled = gGame.enemyCount - 1;
                gEnemies[0].state = kEnemyExploding;  // the last one still exploding
                gEnemies[0].step = 8;
                killPass = pass;
            }
            if (killPass && pass == killPass + 1) waveSeen = gGame.waveNumber;
        },
        6);
    EXPECT_EQ(waveSeen, 1);
    EXPECT_EQ(gGame.enemyCount, 10);  // formation 1
    EXPECT_EQ(gGame.enemiesKilled, 0);
}

TEST_F(GameLoop, RunsWithoutThePackAndEndsNormally) {
    ClosePack();
    uint32_t lastPass = 0;
    PlayGame([&](uint32_t pass) { lastPass = pass; }, 30);
    EXPECT_EQ(lastPass, 31u);
    EXPECT_EQ(gGame.enemyCount, 9);
}
