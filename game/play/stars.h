#pragma once
#include <cstdint>

// The field of falling stars behind the play.

constexpr int32_t kStarCount = 30;

struct Star {
    int32_t x = 0, y = 0;
    int32_t kind = 1;  // 1 slow and dim, 2 fast and bright
    uint8_t brightness = 128;
};

extern Star gStars[kStarCount];

void InitStars();
void UpdateStars();
void DrawStars();
