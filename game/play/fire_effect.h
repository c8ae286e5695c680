#pragma once
#include <cstdint>

// The fire that burns behind the closing credits: a 256-column heat buffer whose lowest
// rows are fed with random fuel, rising and cooling each update, shown through a palette.

constexpr int32_t kFireColumns = 256;
constexpr int32_t kFireRows = 264;  // 256 shown, 6 hidden, 2 fuel rows
constexpr int32_t kFireShownRows = 256;

struct FireState {
    uint8_t heat[kFireColumns * kFireRows] = {};
    uint32_t palette[256] = {};  // ARGB, opaque
    uint32_t image = 0;          // the 256 x 256 texture, made on the first draw
    uint32_t randomState = 1;    // the fire's own generator, never seeded
};

extern FireState gFire;

void UpdateFire();
// Updates the fire, writes it into its texture and draws it stretched over the screen.
void DrawFire();
// The fire's palette, built on the first draw.
void BuildFirePalette();
