#include <cstdlib>

namespace {

// Tests run headless unless the caller asked for a real display: no window system, no
// sound card, and windows instead of full screen. Set before any test touches SDL.
struct HeadlessDefaults {
    HeadlessDefaults() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("KESTRIX_WINDOWED", "1", 0);
    }
};

const HeadlessDefaults kHeadlessDefaults;

}  // namespace
