#include <cstdlib>

namespace {

// These tests play through SDL's dummy audio driver unless told otherwise, so they run the
// same on a machine with or without a sound card and never make a noise.
const bool kHeadlessAudio = [] {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

}  // namespace
