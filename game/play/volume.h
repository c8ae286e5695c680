#pragma once

// The master volume overlay (keypad + and -) every screen with music runs once per frame.
void UpdateVolumeOverlay();
