/*
 * Keeps one fixed pool of shots for the player and the enemies. SpawnShot fills a free slot. Each
 * frame, UpdateShots moves every active shot, retires those off screen and resolves hits, and
 * DrawShots advances the animation and draws them. Hit tests use the frame a shot was last drawn
 * with, because DrawShots advances animFrame after UpdateShots runs.
 */
#include "game/play/shots.h"

#include "engine/kestrix.h"
#include "game/play/enemies.h"
#include "game/play/game_state.h"
#include "game/play/mothership.h"
#include "game/play/player_explosion.h"

Shot gShots[kShotSlots];

void SpawnShot(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t owner) {
    for (Shot& s : gShots) {
        if (s.active) continue;
        // Resets animFrame and frameCount so a reused slot starts its animation afresh.
        s = Shot{};
        s.active = 1;
        s.x = x;
        s.y = y;
        s.dx = dx;
        s.dy = dy;
        s.owner = owner;
        s.baseFrame = owner == kPlayerShot ? 0 : 4;
        return;
    }
}

void ClearShots() {
    // Whole records, so that nothing of an earlier game lingers in a free slot.
    for (Shot& s : gShots) s = Shot{};
}

void RestartShotSound() {
    // Stopping first makes the sound start from its beginning on every volley.
    if (IsSoundPlaying(gAssets.shotSound)) StopSound(gAssets.shotSound);
    PlaySound(gAssets.shotSound);
}

namespace {

bool ShotHitsMothership(const Shot& s, int32_t frame) {
    const Mothership& m = gMothership;
    // Only player shots can hit the mothership, and only while it is flying.
    return m.state == kMotherFlying && s.owner == kPlayerShot &&
           CheckImagesCollide(gAssets.shotSheet, s.x, s.y, frame, gAssets.motherSheet, m.x, m.y, m.baseFrame + m.frame);
}

// The first alive enemy of the formation the shot touches, or -1.
int32_t EnemyHitBy(const Shot& s, int32_t frame) {
    // Enemy shots pass through enemies.
    if (s.owner != kPlayerShot) return -1;
    for (int32_t i = 0; i < gGame.enemyCount; ++i) {
        const Enemy& e = gEnemies[i];
        if (e.state != kEnemyAlive) continue;
        if (CheckImagesCollide(gAssets.shotSheet, s.x, s.y, frame, e.sheet, e.x, e.y, e.baseFrame + e.frame)) return i;
    }
    return -1;
}

bool ShotHitsPlayer(const Shot& s, int32_t frame) {
    const Player& p = gGame.player;
    return p.state == kPlayerAlive && s.owner == kEnemyShot &&
           CheckImagesCollide(gAssets.shotSheet, s.x, s.y, frame, gAssets.playerSheet, p.x, p.y, p.frame);
}

void DestroyPlayer() {
    PlaySound(gAssets.playerDieSound);
    // Marks a death on wave 3, 6, 9 and so on, so the rebuilt wave's intro does not load a new
    // background a second time.
    gGame.waveRestart = gGame.waveNumber != 0 && gGame.waveNumber % 3 == 0;
    gGame.player.state = kPlayerExploding;
    gGame.player.deathTimer = 0;
    gGame.lives -= 1;
    ClearShots();
    ExplodePlayer();
}

}  // namespace

void UpdateShots() {
    const int32_t w = SignedScreenWidth(), h = SignedScreenHeight();
    for (Shot& s : gShots) {
        if (!s.active) continue;
        s.x += s.dx;
        s.y += s.dy;
        // A shot is retired on the edge itself (x or y at 0, or x at the width) but only past the
        // bottom edge (y above the height).
        if (s.x >= w || s.x <= 0 || s.y > h || s.y <= 0) {
            s.active = 0;
            continue;
        }
        // The frame the shot was last drawn with: the animation moves on after the test.
        const int32_t frame = s.baseFrame + s.animFrame;
        if (ShotHitsMothership(s, frame)) {
            DestroyMothership();
            s.active = 0;
            // The mothership is worth 500 points; its hit ends the shot before any enemy is
            // tested.
            gGame.score += 500;
            continue;
        }
        int32_t enemy = EnemyHitBy(s, frame);
        if (enemy >= 0) {
            DestroyEnemy(enemy);
            s.active = 0;
            continue;
        }
        if (ShotHitsPlayer(s, frame)) {
            s.active = 0;
            // DestroyPlayer clears every slot, so the remaining slots of this pass are inactive
            // and skipped.
            DestroyPlayer();
        }
    }
}

void DrawShots() {
    for (Shot& s : gShots) {
        if (!s.active) continue;
        s.animFrame += 1;
        // With frameCount 4 the index resets at 3, so successive draws show frames 1, 2, 0, 1 and
        // so on.
        if (s.animFrame >= s.frameCount - 1) s.animFrame = 0;
        DrawImage(gAssets.shotSheet, s.x, s.y, s.baseFrame + s.animFrame);
    }
}
