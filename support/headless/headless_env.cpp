/*
 * Points SDL at its dummy video and audio drivers and requests windowed mode through the
 * environment.
 */
#include "support/headless/headless_env.h"

#include <cstdlib>

namespace headless {

void UseHeadlessDefaults() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("KESTRIX_WINDOWED", "1", 0);
}

}  // namespace headless
