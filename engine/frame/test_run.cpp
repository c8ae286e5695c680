/*
 * Drives scripted test runs: it starts and clears the os test seam's virtual clock and input
 * script, keeps one frame hook, and copies the device's back buffer into a vector of pixels.
 */
#include "engine/frame/test_run.h"

#include "engine/graphics/graphics_internal.h"
#include "platform/gfx/device.h"

namespace test {

namespace {
FrameHook gFrameHook;
}  // namespace

void StartScriptedRun(const std::vector<os::test::ScriptEvent>& script, int64_t clockStepNs) {
    os::test::ResetSeam();
    os::test::UseVirtualClock(true, clockStepNs);
    os::test::SetScript(script);
    gFrameHook = nullptr;
}

void EndScriptedRun() {
    gFrameHook = nullptr;
    os::test::ResetSeam();
}

void SetFrameHook(FrameHook hook) { gFrameHook = std::move(hook); }

void RunFrameHook() {
    if (gFrameHook) gFrameHook(os::FrameNumber());
}

bool ReadBackBuffer(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) {
    gfx::Device* device = EngineDevice();
    width = height = 0;
    if (!device || !gfx::test::BackBufferSize(device, &width, &height)) return false;
    // The pixel count is taken in size_t, so width times height cannot overflow 32 bits.
    argb.assign(size_t(width) * height, 0u);
    return gfx::test::ReadBackBuffer(device, argb.data(), width, height);
}

}  // namespace test
