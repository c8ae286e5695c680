#pragma once
// Headless unless the caller asked for a real display: no window system, no sound card, and
// windows instead of full screen. Variables already set are left as they are.

namespace headless {

// Call before anything touches SDL.
void UseHeadlessDefaults();

}  // namespace headless
