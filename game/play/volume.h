#pragma once
#include <cstdint>

// The master volume: keypad + and - change it on every screen with music, and a bar shows
// it for a moment in the upper right corner.

// Volume keys and the bar, once per frame. `timer` is the showing screen's own overlay
// timer (0 when that screen starts): the frames the bar is still shown.
void UpdateVolumeOverlay(int32_t& timer);
// The same with one overlay timer shared by the screens that keep none of their own.
void UpdateVolumeOverlay();
// Sets every loaded game sound, the menu click and the music to volume v; the shot
// sound plays a little quieter.
void ApplyVolume(float v);
// The bar's percentage of a volume, truncated.
int32_t VolumePercent(float volume);
// The shot sound's volume at master volume v.
float ShotVolume(float v);
