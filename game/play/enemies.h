#pragma once
#include <cstdint>

// The formation's enemies: their slots, their march and dives, their fire, their
// destruction and what it scores.

constexpr int32_t kEnemySlots = 25;

constexpr int32_t kEnemyGone = 0;
constexpr int32_t kEnemyAlive = 1;
constexpr int32_t kEnemyExploding = 2;

constexpr int32_t kModeDiving = 3;
constexpr int32_t kModeMarching = 5;
constexpr int32_t kModeWaiting = 7;  // until the wave intro ends

struct Enemy {
    int32_t x = 0, y = 0;  // centre
    int32_t speed = 0;     // marching step, pixels per frame
    int32_t state = kEnemyGone;
    int32_t mode = kModeWaiting;
    int32_t entering = 0;  // 1: set the current mode up at the next update
    int32_t pattern = 0;
    int32_t step = 0;  // diving: index into the pattern; exploding: frames since the hit
    int32_t stepTimer = 0;
    int32_t stepLength = 0;
    int32_t explosionLength = 8;
    int32_t direction = 0;  // marching: 0 right, 1 left
    int32_t frame = 0;      // alive: offset from baseFrame; exploding: the sheet frame
    int32_t baseFrame = 0;  // 0, 9 or 18 for types 1, 2 and 3
    uint32_t sheet = 0;
};

extern Enemy gEnemies[kEnemySlots];
// The direction an enemy takes when it comes back from a dive; never reset.
extern int32_t gMarchDirection;

void ClearEnemies();
void UpdateEnemies();
void DrawEnemies();
// A player shot destroyed enemy `slot`: count, sound, explosion and score.
void DestroyEnemy(int32_t slot);
// What an enemy at screen height y is worth; negative low on the screen.
int32_t EnemyAward(int32_t y);
// Adds an award to the score; a negative award larger than the score leaves 0.
void AddToScore(int32_t award);
