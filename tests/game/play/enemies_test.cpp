// Enemies, waves and the hit test: scores, the march, explosions, the formation choice,
// dives, and what a shot hits first.
#include <gtest/gtest.h>

#include <set>

#include "game/play/enemies.h"
#include "game/play/formations.h"
#include "game/play/game_state.h"
#include "game/play/mothership.h"
#include "game/play/shots.h"
#include "game/play/waves.h"
#include "tests/game/play/play_fixture.h"

using namespace playtest;

namespace {

class Enemies : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        // Skips the game setup when the base fixture's SetUp has already failed fatally.
        if (HasFatalFailure()) return;
        StartOnly();
        ClearShots();
        // Keeps the mothership out of the way, so only the enemies each test sets up can be hit.
        gMothership.state = kMotherAbsent;
    }

    // A formation of `n` marching enemies of type 1 in a row at y, 100 pixels apart.
    static void Row(int32_t n, int32_t y) {
        // Resets the kill count, so the explosion and reversal tests can count new kills from
        // zero.
        gGame.enemyCount = n;
        gGame.enemiesKilled = 0;
        for (int32_t i = 0; i < n; ++i) {
            Enemy& e = gEnemies[i];
            e = Enemy{};
            e.x = 100 + 100 * i;
            e.y = y;
            e.state = kEnemyAlive;
            e.mode = kModeMarching;
            e.speed = 2;
            e.stepLength = 4;
            e.sheet = gAssets.enemySheet;
        }
        // Moves the cannon far off to the right, so no enemy takes aim and adds shots during the
        // test.
        gGame.player.x = 10000;  // out of the enemies' firing range
    }
};

}  // namespace

TEST_F(Enemies, AwardsByHeightAt800x600) {
    struct Case {
        int32_t y, award;
    } cases[] = {{75, 55}, {130, 42}, {185, 28}, {240, 14}, {295, 1}, {296, 0}, {299, 0}, {300, -1}, {400, -25}};
    for (const Case& c : cases) EXPECT_EQ(EnemyAward(c.y), c.award) << "y = " << c.y;
}

TEST_F(Enemies, ANegativeAwardTakesPointsAwayButNeverBelowZero) {
    struct Case {
        uint32_t score;
        int32_t award;
        uint32_t after;
    } cases[] = {{10, -25, 0}, {25, -25, 0}, {30, -25, 5}, {0, -1, 0}, {100, 55, 155}, {0, 0, 0}};
    for (const Case& c : cases) {
        gGame.score = c.score;
        AddToScore(c.award);
        EXPECT_EQ(gGame.score, c.after) << c.score << " + " << c.award;
    }
}

TEST_F(Enemies, DestroyedAtTheDiveLimitWithTenPointsLeavesZeroAndCountsTheKill) {
    Row(1, 400);
    // baseFrame 18 is 9 * (3 - 1), a type 3 enemy, so the kill is counted in killCounts[3]; at y =
    // 400 the award is -25, which takes the 10 points down to 0.
    gEnemies[0].baseFrame = 18;
    gGame.score = 10;
    DestroyEnemy(0);
    EXPECT_EQ(gGame.score, 0u);
    EXPECT_EQ(gGame.killCounts[3], 1u);
    EXPECT_EQ(gEnemies[0].state, kEnemyExploding);
    EXPECT_EQ(gEnemies[0].frame, 2 * 9 + 27);
}

TEST_F(Enemies, AnExplosionShowsEightFramesAndIsGoneOnTheNinthUpdate) {
    Row(1, 200);
    DestroyEnemy(0);
    // The explosion starts from whatever frame DestroyEnemy set; each update then adds one.
    const int32_t start = gEnemies[0].frame;
    for (int32_t k = 1; k <= 8; ++k) {
        UpdateEnemies();
        ASSERT_EQ(gEnemies[0].state, kEnemyExploding);
        EXPECT_EQ(gEnemies[0].frame, start + k);
    }
    // The clock is read just before the ninth update, so the 25 comes from that one update alone.
    const int32_t clock = gGame.attackClock;
    UpdateEnemies();
    EXPECT_EQ(gEnemies[0].state, kEnemyGone);
    EXPECT_EQ(gGame.enemiesKilled, 1);
    EXPECT_EQ(gGame.attackClock, clock + 25);
}

TEST_F(Enemies, TheFormationReversesOnlyAfterEveryEnemyHasMoved) {
    Row(3, 200);
    // Enemy 1 moves from 799 to 801 in this update, which triggers the reversal.
    gEnemies[1].x = 799;  // crosses the right edge in this update
    gEnemies[2].mode = kModeDiving;
    gEnemies[2].direction = 0;
    gEnemies[2].entering = 1;
    gMarchDirection = 0;
    UpdateEnemies();
    EXPECT_EQ(gEnemies[0].x, 102);  // moved right before the reversal
    EXPECT_EQ(gEnemies[1].x, 801);  // past the edge, not clamped
    EXPECT_EQ(gEnemies[0].direction, 1);
    EXPECT_EQ(gEnemies[1].direction, 1);
    EXPECT_EQ(gEnemies[2].direction, 0);  // diving: keeps its own
    EXPECT_EQ(gMarchDirection, 1);
    // With the direction flipped, enemy 0 moves back by its speed, from 102 to 100.
    UpdateEnemies();
    EXPECT_EQ(gEnemies[0].x, 100);
}

TEST_F(Enemies, ExplosionsEndingTogetherSpeedUpAndLowerTheMarchOnce) {
    Row(5, 200);
    // Speed 25 is the cap, so this enemy is lowered but not sped up.
    gEnemies[3].speed = 25;  // already at the limit
    gEnemies[4].mode = kModeDiving;
    gEnemies[4].entering = 1;
    for (int32_t i : {0, 1}) {
        gEnemies[i].state = kEnemyExploding;
        // At step 8 both explosions end in this update, so two kills land at once, but the march
        // is sped up by 1 (2 to 3) and lowered by 5 (200 to 205) only once.
        gEnemies[i].step = 8;
    }
    const int32_t diverY = gEnemies[4].y;
    UpdateEnemies();
    EXPECT_EQ(gGame.enemiesKilled, 2);
    EXPECT_EQ(gEnemies[2].speed, 3);
    EXPECT_EQ(gEnemies[2].y, 205);
    EXPECT_EQ(gEnemies[3].speed, 25);
    EXPECT_EQ(gEnemies[3].y, 205);
    EXPECT_EQ(gEnemies[4].speed, 2);       // diving: neither sped up nor lowered
    EXPECT_EQ(gEnemies[4].y, diverY - 4);  // every pattern starts upward
}

TEST_F(Enemies, ADiveStaysInsideTheScreenAboveTheLimitAndReturnsInTheStoredDirection) {
    Row(1, 380);
    Enemy& e = gEnemies[0];
    // Starts 10 pixels from the right edge, so the dive has to keep x inside 0 to 800.
    e.x = 790;
    e.mode = kModeDiving;
    e.entering = 1;
    gMarchDirection = 1;
    gGame.attackClock = 0;  // no new dive once it is back
    int32_t lowest = 0;
    // Capped at 400 updates, so a dive that never ends fails the mode check below instead of
    // hanging.
    for (int32_t k = 0; k < 400 && e.mode == kModeDiving; ++k) {
        UpdateEnemies();
        lowest = std::max(lowest, e.y);
        ASSERT_GE(e.y, 25);
        ASSERT_GE(e.x, 0);
        ASSERT_LE(e.x, 800);
    }
    EXPECT_EQ(e.mode, kModeMarching);
    EXPECT_LE(lowest, 400);
    // One more update after the return picks up the stored march direction, 1, and the marching
    // speed.
    UpdateEnemies();
    EXPECT_EQ(e.direction, 1);
    EXPECT_EQ(e.speed, 2);
}

TEST_F(Enemies, AfterWave15FormationsAreDrawnFromFiveToFourteenAndTheThresholdFalls) {
    // The set keeps only the distinct enemy counts, so the check is membership only.
    const std::set<int32_t> sizes = {16, 16, 13, 12, 18, 17, 13, 13, 12, 22};  // formations 5 to 14
    gGame.waveNumber = 15;
    gGame.attackThreshold = 500;
    SetUpWave();
    EXPECT_EQ(gGame.attackThreshold, 490);
    EXPECT_TRUE(sizes.count(gGame.enemyCount)) << gGame.enemyCount;
    // From 15 the threshold drops to 10 and then stays there, so 10 is the floor.
    gGame.attackThreshold = 15;
    SetUpWave();
    EXPECT_EQ(gGame.attackThreshold, 10);
    SetUpWave();
    EXPECT_EQ(gGame.attackThreshold, 10);
    // Wave 14 keeps the threshold and gets the 22-enemy formation, the last in the list above.
    gGame.waveNumber = 14;
    gGame.attackThreshold = 500;
    SetUpWave();
    EXPECT_EQ(gGame.attackThreshold, 500);
    EXPECT_EQ(gGame.enemyCount, 22);
}

TEST_F(Enemies, SetUpLaysTheFormationOnTheGridAndMarchesItAfterTheIntro) {
    gGame.waveNumber = 14;
    SetUpWave();
    ASSERT_EQ(gGame.enemyCount, 22);
    int32_t slot = 0;
    // Slots are filled row by row, skipping empty cells; for example, a type 2 cell in row 1,
    // column 3 sits at (400, 130) with baseFrame 9.
    for (int32_t i = 0; i < kFormationRows; ++i)
        for (int32_t j = 0; j < kFormationColumns; ++j) {
            const int32_t type = kFormations[14][i][j];
            if (!type) continue;
            const Enemy& e = gEnemies[slot++];
            EXPECT_EQ(e.x, 160 + 80 * j);
            EXPECT_EQ(e.y, 75 + 55 * i);
            EXPECT_EQ(e.baseFrame, 9 * (type - 1));
            EXPECT_EQ(e.mode, kModeMarching);
            EXPECT_EQ(e.speed, 2);
            EXPECT_EQ(e.direction, 0);
        }
    EXPECT_EQ(gGame.attackClock, 0);
    EXPECT_EQ(gGame.charge, 100);
    EXPECT_EQ(gGame.player.x, 400);
}

TEST_F(Enemies, NoSetUpOnceNoLivesAreLeft) {
    gGame.lives = 0;
    gGame.waveNumber = 3;
    const int32_t before = gGame.enemyCount;
    const uint64_t frame = GetEngineFrame();
    SetUpWave();
    EXPECT_EQ(gGame.enemyCount, before);
    // An unchanged engine frame shows that no wave intro frames ran.
    EXPECT_EQ(GetEngineFrame(), frame);  // no intro either
}

TEST_F(Enemies, AShotOverlappingTheMothershipAndAnEnemyDestroysOnlyTheMothership) {
    Row(1, 100);
    gEnemies[0].x = 400;
    gMothership.state = kMotherFlying;
    gMothership.baseFrame = 8;
    gMothership.frame = 0;
    gMothership.x = 400;
    gMothership.y = 100;
    // Starts 8 pixels below both targets and moves up 8, so it meets the mothership and the enemy
    // in the same update.
    SpawnShot(400, 108, 0, -8, kPlayerShot);
    UpdateShots();
    EXPECT_EQ(gMothership.state, kMotherDestroyed);
    EXPECT_EQ(gEnemies[0].state, kEnemyAlive);
    // The mothership is worth 500, starting from the fresh score of 0.
    EXPECT_EQ(gGame.score, 500u);
    EXPECT_EQ(gGame.killCounts[kKillMotherships], 1u);
    EXPECT_EQ(gShots[0].active, 0);
    // Being destroyed, it lets the next shot through to the enemy.
    SpawnShot(400, 108, 0, -8, kPlayerShot);
    UpdateShots();
    EXPECT_EQ(gEnemies[0].state, kEnemyExploding);
    EXPECT_EQ(gGame.killCounts[kKillMotherships], 1u);
}

TEST_F(Enemies, TheTwoShotsOfAVolleyDestroyTwoEnemies) {
    Row(2, 200);
    gEnemies[0].x = 385;
    gEnemies[1].x = 415;
    SpawnShot(385, 208, 0, -8, kPlayerShot);
    SpawnShot(415, 208, 0, -8, kPlayerShot);
    // Both shots hit in one update, and each one destroys a different enemy; killCounts[1] counts
    // type 1 enemies.
    UpdateShots();
    EXPECT_EQ(gEnemies[0].state, kEnemyExploding);
    EXPECT_EQ(gEnemies[1].state, kEnemyExploding);
    EXPECT_EQ(gGame.killCounts[1], 2u);
}

TEST_F(Enemies, ShotsHitOnlyTheOtherSide) {
    Row(1, 200);
    gEnemies[0].x = 400;
    gMothership.state = kMotherFlying;
    gMothership.baseFrame = 8;
    gMothership.x = 600;
    gMothership.y = 100;
    SpawnShot(400, 194, 0, 6, kEnemyShot);  // onto the enemy
    SpawnShot(600, 94, 0, 6, kEnemyShot);   // onto the mothership
    const Player& p = gGame.player;
    gGame.player.x = 200;
    SpawnShot(p.x, p.y + 8, 0, -8, kPlayerShot);  // onto the cannon
    UpdateShots();
    EXPECT_EQ(gEnemies[0].state, kEnemyAlive);
    EXPECT_EQ(gMothership.state, kMotherFlying);
    EXPECT_EQ(gGame.player.state, kPlayerAlive);
    // All three shots are still active, which shows none of them hit anything.
    EXPECT_EQ(gShots[0].active + gShots[1].active + gShots[2].active, 3);
}

TEST_F(Enemies, ShotsLeaveAtTheEdgesAndAFullPoolDropsNewOnes) {
    // Shots move by their speed first and are then tested against the edges.
    SpawnShot(10, 8, 0, -8, kPlayerShot);   // reaches y = 0: removed
    SpawnShot(10, 594, 0, 6, kEnemyShot);   // reaches y = 600 = H: stays
    SpawnShot(8, 300, -8, 0, kPlayerShot);  // reaches x = 0: removed
    UpdateShots();
    EXPECT_EQ(gShots[0].active, 0);
    EXPECT_EQ(gShots[1].active, 1);
    EXPECT_EQ(gShots[2].active, 0);
    ClearShots();
    // Three spawns more than there are slots; the extra ones are dropped, so the last slot holds
    // spawn number kShotSlots - 1.
    for (int32_t i = 0; i < kShotSlots + 3; ++i) SpawnShot(100 + i, 300, 0, 0, kEnemyShot);
    int32_t active = 0;
    for (const Shot& s : gShots) active += s.active;
    EXPECT_EQ(active, kShotSlots);
    EXPECT_EQ(gShots[kShotSlots - 1].x, 100 + kShotSlots - 1);
}

TEST_F(Enemies, ShotAnimationCyclesThroughThreeFrames) {
    SpawnShot(100, 300, 0, 0, kEnemyShot);
    std::vector<int32_t> frames;
    for (int32_t k = 0; k < 6; ++k) {
        DrawShots();
        frames.push_back(gShots[0].baseFrame + gShots[0].animFrame);
    }
    // Each DrawShots call advances the animation, which wraps after three frames: 5, 6, 4.
    EXPECT_EQ(frames, (std::vector<int32_t>{5, 6, 4, 5, 6, 4}));
}
