#pragma once
#include <cstdint>

// The one pool of shots, the player's twin shots and the enemies' single ones.

constexpr int32_t kShotSlots = 30;
constexpr int32_t kEnemyShot = 0;
constexpr int32_t kPlayerShot = 1;

struct Shot {
    int32_t x = 0, y = 0;    // centre
    int32_t dx = 0, dy = 0;  // pixels per frame
    int32_t active = 0;
    int32_t owner = kEnemyShot;
    int32_t baseFrame = 0;  // 0 for player shots, 4 for enemy shots
    int32_t animFrame = 0;
    int32_t frameCount = 4;
};

extern Shot gShots[kShotSlots];

// Takes the first free slot; a full pool drops the shot.
void SpawnShot(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t owner);
void ClearShots();
// Moves every shot and resolves what it hits: the mothership, then the enemies in slot
// order, then the player.
void UpdateShots();
void DrawShots();
// Stops and rewinds the shot sound if it still plays, then plays it again.
void RestartShotSound();
