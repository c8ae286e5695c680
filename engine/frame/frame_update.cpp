#include "engine/frame/frame_update.h"

#include "engine/audio/sound_list.h"
#include "engine/frame/frame_state.h"
#include "engine/frame/test_run.h"
#include "engine/frame/window_internal.h"
#include "engine/graphics/device_setup.h"
#include "engine/graphics/graphics_internal.h"
#include "engine/graphics/image_list.h"
#include "engine/graphics/render_states.h"
#include "engine/graphics/scene.h"
#include "engine/input/input_devices.h"
#include "engine/scene3d/scene_lifecycle.h"
#include "engine/text/font_list.h"
#include "platform/gfx/device.h"
#include "platform/os/clock.h"
#include "platform/os/messages.h"
#include "platform/os/test_seam.h"

namespace {

constexpr uint32_t kInactivePollMs = 10;

// Dispatches every waiting message; false when the quit message came or, from then on,
// once the process has been asked to end.
bool DrainMessages() {
    for (;;) {
        MessageStep step = PumpMessage();
        if (step == kQuitMessage) return false;
        if (step == kNoMessage) return !os::TerminationRequested();
    }
}

// Brings the device and everything that lives only on it back after a minimise.
// 1 when done, 0 on a quit message, a device that stays lost or a failed re-creation.
int32_t RestoreDevice() {
    for (;;) {
        if (!DrainMessages()) return 0;
        DeviceCheck check = ResetDeviceIfLost();
        if (check == DeviceCheck::kStillLost) return 0;
        if (check == DeviceCheck::kRetry) continue;
        // A device that reports itself usable (a minimised window never lost it) still had
        // its render targets and fonts released: restore them all the same.
        NotifyRenderTargetsReset();
        if (!RecreateRenderTargetImages()) return 0;
        RestoreFontObjects();
        RestoreCameraTransforms();
        ReapplySamplerStates();
        ReapplyTextureStageStates();
        ReapplyRenderStates();
        BeginScene();
        gFrame.needsRestore = 0;
        return 1;
    }
}

}  // namespace

int32_t UpdateFrame() {
    FrameState& f = gFrame;
    ++f.frameCounter;
    os::CountFrame();
    test::RunFrameHook();

    if (!DrainMessages()) return 0;

    // Held here while inactive; the queue stays drained so the window keeps answering, and
    // is looked at every few milliseconds rather than in a spin.
    while (!f.active) {
        f.needsRestore = 1;
        os::Sleep(kInactivePollMs);
        if (!DrainMessages()) return 0;
    }

    if (f.needsRestore) return RestoreDevice();

    PollInputDevices();
    if (HasSoundList()) UpdateSoundList();
    BeginScene();
    return 1;
}
