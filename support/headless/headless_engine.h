#pragma once
// The engine started in a 32-bit graphic mode for a test or a benchmark, and shut down again.

#include <cstdint>

namespace headless {

struct EngineMode {
    int32_t width = 800;
    int32_t height = 600;
    int32_t windowMode = 2;  // 1 full screen, 2 windowed
    bool with3D = false;
};

// Taken as active first: a hidden window is never activated, and the frame update would wait
// for it. True when a window and a device came up.
bool StartEngine(const EngineMode& mode);
// Shuts the engine down and destroys its window.
void StopEngine();

// For benchmarks: the headless defaults, presents to the headless drivers' windows left
// unpaced so that a frame costs its work alone, and a width x height window.
bool StartUnpacedEngine(int32_t width, int32_t height, bool with3D = false);

}  // namespace headless
