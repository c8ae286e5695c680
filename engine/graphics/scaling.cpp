#include "engine/graphics/scaling.h"

#include "engine/graphics/display_modes.h"

namespace {

// The ratio is rounded to single precision first; the product is taken in extended
// precision and truncated toward zero, so 50/240 of 600 gives 124, not 125.
int32_t Scale(uint32_t screen, int32_t value, float grid) {
    float q = float(value) / grid;
    long double product = (long double)screen * (long double)q;
    if (product >= 2147483647.0L) return INT32_MAX;
    if (product <= -2147483648.0L) return INT32_MIN;
    return int32_t(product);
}

}  // namespace

int32_t ScaleX(int32_t x) { return Scale(GetScreenWidth(), x, 320.0f); }
int32_t ScaleY(int32_t y) { return Scale(GetScreenHeight(), y, 240.0f); }
int32_t ScaleX640(int32_t x) { return Scale(GetScreenWidth(), x, 640.0f); }
int32_t ScaleY640(int32_t y) { return Scale(GetScreenHeight(), y, 480.0f); }
