#pragma once
// The engine started in a window for a test, and shut down again after it.
#include <gtest/gtest.h>

#include <cstdint>

namespace kxtest {

// How a test wants the engine: screen size, window mode (1 full screen, 2 windowed), and
// the test-only seams it runs on.
struct EngineStart {
    int32_t width = 160;
    int32_t height = 120;
    int32_t mode = 2;
    bool virtualClock = false;        // time moves only when the program waits
    bool shown = false;               // window shown normally rather than hidden
    bool sixteenBitTextures = false;  // A8R8G8B8 textures refused, so images are A4R4G4B4
};

// Starts from a fresh input script and seam state, active and with no restore pending.
// A fatal test failure when no device came up.
void OpenEngine(const EngineStart& how);
// Shuts the engine down, destroys its window and puts every seam back.
void CloseEngine();
// The device lost and the window minimised and restored in the next frame, so that the
// next UpdateFrame releases what the device held; the test ends the loss when it wants
// the device back.
void LoseDeviceOverMinimise();

class EngineFixture : public ::testing::Test {
protected:
    void Open(const EngineStart& how) { OpenEngine(how); }
    void TearDown() override { CloseEngine(); }
};

}  // namespace kxtest
