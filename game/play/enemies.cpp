/*
 * Runs the formation's enemies each frame. Alive enemies either march sideways together or follow
 * a dive pattern, and hit enemies play an explosion and then count as killed. UpdateEnemies first
 * moves every slot below gGame.enemyCount. It then applies two shared reactions: a reversal when
 * any marcher crossed an edge, and a speed-up and drop when an explosion ended. Marchers switch to
 * diving at random once the attack clock passes its threshold, and divers go back to marching when
 * their pattern ends. DestroyEnemy, called on a player hit, starts the explosion and scores the
 * enemy by its height.
 */
#include "game/play/enemies.h"

#include "engine/kestrix.h"
#include "game/play/formations.h"
#include "game/play/game_state.h"
#include "game/play/shots.h"

Enemy gEnemies[kEnemySlots];
int32_t gMarchDirection = 0;

namespace {

// Each chance is 1 in these counts per frame, tested as Random32() % n == 1.
constexpr int32_t kMarchFireChance = 50;
constexpr int32_t kDiveFireChance = 10;
constexpr int32_t kDiveChance = 100;

// Picks one of four patterns and a step length of 2 to 4 frames per pattern entry; clearing
// entering makes this run once per dive.
void StartDive(Enemy& e) {
    e.entering = 0;
    e.pattern = static_cast<int32_t>(Random32() % 4);
    e.step = 0;
    e.stepTimer = 0;
    e.stepLength = 2 + static_cast<int32_t>(Random32() % 3);
}

void UpdateDiving(Enemy& e) {
    if (e.entering) StartDive(e);
    // The step index stays within the row only because each pattern ends in kDiveEnd.
    const int32_t code = kDivePatterns[e.pattern][e.step];
    if (code == kDiveEnd) {
        e.mode = kModeMarching;
        // With entering set, the next marching update takes the current gMarchDirection and resets
        // its timer.
        e.entering = 1;
        return;
    }
    const int32_t w = SignedScreenWidth();
    e.frame = code;
    e.x += kDirectionDx[code];
    e.y += kDirectionDy[code];
    // Horizontal wrap: past the right edge the enemy reappears at x 0, and past the left edge at
    // the screen width.
    if (e.x > w)
        e.x = 0;
    else if (e.x < 0)
        e.x = w;
    // Vertical clamp between half a sprite height from the top and ScaleY(160), so a dive never
    // goes below that line.
    const int32_t lowest = ScaleY(160);
    const int32_t highest = GetImageHeight(e.sheet) / 2;
    if (e.y >= lowest)
        e.y = lowest;
    else if (e.y < highest)
        e.y = highest;
    e.stepTimer += 1;
    if (e.stepTimer >= e.stepLength) {
        e.stepTimer = 0;
        e.step += 1;
    }
    const int32_t playerX = gGame.player.x;
    // Only codes 4 to 6 count as heading down. Then, within 60 scaled pixels of the player's x,
    // there is a 1 in 10 chance of a shot at double the dive velocity.
    const bool headingDown = code == 4 || code == 5 || code == 6;
    if (playerX - ScaleX(60) < e.x && e.x < playerX + ScaleX(60) && headingDown && Random32() % kDiveFireChance == 1) {
        RestartShotSound();
        SpawnShot(e.x, e.y, 2 * kDirectionDx[code], 2 * kDirectionDy[code], kEnemyShot);
    }
}

// True when this enemy went past the screen edge.
bool UpdateMarching(Enemy& e) {
    if (e.entering) {
        e.entering = 0;
        e.stepTimer = 0;
        // Marching animation alternates frames 0 and 1, switching every 4 updates.
        e.stepLength = 4;
        e.direction = gMarchDirection;
    }
    bool edge = false;
    if (e.direction == 0) {
        e.x += e.speed;
        // The edge flag only reports; the reversal waits until every enemy has moved, so the whole
        // formation turns at once.
        edge = e.x > SignedScreenWidth();
    } else {
        e.x -= e.speed;
        edge = e.x < 0;
    }
    e.stepTimer += 1;
    if (e.stepTimer >= e.stepLength) {
        e.stepTimer = 0;
        e.frame += 1;
        if (e.frame > 1) e.frame = 0;
    }
    const int32_t playerX = gGame.player.x;
    if (playerX - ScaleX(50) < e.x && e.x < playerX + ScaleX(50) && Random32() % kMarchFireChance == 1) {
        // Aim: dx is 3 when the enemy is more than 10 scaled pixels left of the player, -3 when it
        // is that far right, and 0 otherwise; the shot always falls at 6.
        int32_t dx = 0;
        if (e.x < playerX - ScaleX(10))
            dx = 3;
        else if (e.x > playerX + ScaleX(10))
            dx = -3;
        RestartShotSound();
        SpawnShot(e.x, e.y, dx, 6, kEnemyShot);
    }
    // attackClock grows by one each frame and by 25 per finished explosion. Past attackThreshold,
    // each marcher has a 1 in 100 chance per frame to dive.
    if (gGame.attackClock > gGame.attackThreshold && Random32() % kDiveChance == 1) {
        e.mode = kModeDiving;
        e.entering = 1;
    }
    return edge;
}

// True when the explosion ended in this update.
bool UpdateExploding(Enemy& e) {
    e.frame += 1;
    // With explosionLength 8, steps 1 to 8 return false and the ninth update removes the enemy.
    e.step += 1;
    if (e.step <= e.explosionLength) return false;
    e.state = kEnemyGone;
    // The game loop takes enemiesKilled reaching enemyCount as the end of the wave.
    gGame.enemiesKilled += 1;
    gGame.attackClock += 25;
    return true;
}

}  // namespace

void ClearEnemies() {
    for (Enemy& e : gEnemies) e = Enemy{};
}

void UpdateEnemies() {
    bool edgeReached = false;
    bool explosionEnded = false;
    for (int32_t i = 0; i < gGame.enemyCount; ++i) {
        Enemy& e = gEnemies[i];
        if (e.state == kEnemyAlive) {
            if (e.mode == kModeDiving)
                UpdateDiving(e);
            else if (e.mode == kModeMarching && UpdateMarching(e))
                edgeReached = true;
        } else if (e.state == kEnemyExploding) {
            if (UpdateExploding(e)) explosionEnded = true;
        }
    }
    // Applied once per frame, after every enemy has moved.
    if (edgeReached) {
        for (int32_t i = 0; i < gGame.enemyCount; ++i) {
            Enemy& e = gEnemies[i];
            if (e.state != kEnemyAlive || e.mode != kModeMarching) continue;
            // Each marcher flips its own direction. gMarchDirection keeps the last flipped value
            // for divers that return later.
            e.direction = e.direction == 0 ? 1 : 0;
            gMarchDirection = e.direction;
        }
    }
    if (explosionEnded) {
        // Each ended explosion adds one to marcher speed, up to ScaleX(10), and drops the marchers
        // by ScaleY(2).
        const int32_t fastest = ScaleX(10);
        const int32_t drop = ScaleY(2);
        for (int32_t i = 0; i < gGame.enemyCount; ++i) {
            Enemy& e = gEnemies[i];
            if (e.state != kEnemyAlive || e.mode != kModeMarching) continue;
            if (e.speed < fastest) e.speed += 1;
            e.y += drop;
        }
    }
}

void DrawEnemies() {
    for (int32_t i = 0; i < gGame.enemyCount; ++i) {
        const Enemy& e = gEnemies[i];
        if (e.state == kEnemyAlive)
            DrawImage(e.sheet, e.x, e.y, e.baseFrame + e.frame);
        else if (e.state == kEnemyExploding)
            DrawImage(e.sheet, e.x, e.y, e.frame);
    }
}

// Where ScaleY(y) is 40 the award is 50 + 200/10 = 70; where it is 840 the award is 50 - 60 = -10.
int32_t EnemyAward(int32_t y) { return 50 + (240 - ScaleY(y)) / 10; }

void AddToScore(int32_t award) {
    // The score is unsigned: an enemy hit low on the screen takes points away, but never
    // more than there are.
    if (award < 0 && static_cast<uint32_t>(-static_cast<int64_t>(award)) > gGame.score)
        gGame.score = 0;
    else
        gGame.score += static_cast<uint32_t>(award);
}

void DestroyEnemy(int32_t slot) {
    Enemy& e = gEnemies[slot];
    // baseFrame 0, 9 or 18 maps to kill-count index 1, 2 or 3; index 0 counts motherships.
    gGame.killCounts[1 + e.baseFrame / 9] += 1;
    PlaySound(gAssets.mechDieSound);
    e.state = kEnemyExploding;
    // Explosion frames start 27 past the type's block: 27 for type 1, 36 for type 2 and 45 for
    // type 3.
    e.frame = (e.baseFrame / 9) * 9 + 27;
    e.step = 0;
    e.explosionLength = 8;
    AddToScore(EnemyAward(e.y));
}
