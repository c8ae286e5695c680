#pragma once
#include <cstdint>

/// @file
/// Design-grid coordinates to screen pixels, so a game laid out for one size fits any.

/// x of a 320 by 240 grid in screen pixels, truncated.
int32_t ScaleX(int32_t x);
/// y of a 320 by 240 grid in screen pixels, truncated.
int32_t ScaleY(int32_t y);
/// x of a 640 by 480 grid in screen pixels, truncated.
int32_t ScaleX640(int32_t x);
/// y of a 640 by 480 grid in screen pixels, truncated.
int32_t ScaleY640(int32_t y);
