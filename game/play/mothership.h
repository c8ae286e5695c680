#pragma once
#include <cstdint>

// The bonus mothership that now and then crosses the top of the screen.

constexpr int32_t kMotherAbsent = 0;
constexpr int32_t kMotherFlying = 1;
constexpr int32_t kMotherDestroyed = 16;  // playing its destruction

struct Mothership {
    int32_t state = kMotherAbsent;
    int32_t x = 0, y = 0;  // centre; y is fixed
    int32_t speed = 0;     // 4 or 5 to the right, -4 or -5 to the left
    int32_t baseFrame = 0;
    int32_t frame = 0;
    int32_t frameCount = 4;
    int32_t frameDelay = 2;
    int32_t delayCounter = 0;
};

extern Mothership gMothership;

// Loads the sheet (the festive one on 25 December) and puts the ship at rest.
void InitMothership();
void TrySpawnMothership();
void UpdateMothership();
void DrawMothership();
// A player shot hit the flying ship (the caller adds the points).
void DestroyMothership();
// True for the first day of the festive sheet, from a date as GetDateString gives it.
bool IsFestiveDate(const char* date);
