#include "engine/input/keyboard.h"

#include "engine/frame/frame_update.h"
#include "engine/input/input_devices.h"
#include "engine/input/input_state.h"
#include "engine/input/key_char_table.h"
#include "platform/os/test_seam.h"

namespace {

constexpr uint32_t kShift = 16;
constexpr uint32_t kAlt = 18;

// The frame whose pump is running or whose rules are running now, never 0.
uint64_t FrameStamp() { return os::FrameNumber() + 1; }

bool QueueEmpty() { return gInput.keyRead == gInput.keyWrite; }

uint8_t TakeQueuedKey() {
    InputState& in = gInput;
    uint8_t key = static_cast<uint8_t>(in.keyQueue[in.keyRead] & 0xFF);
    in.keyRead = (in.keyRead + 1) & 255;
    return key;
}

}  // namespace

void OnKeyDown(uint32_t virtualKey) {
    InputState& in = gInput;
    in.keyState[virtualKey & 0xFF] = 1;
    in.keyDownFrame[virtualKey & 0xFF] = FrameStamp();
    // No check for a full ring: 256 unread key-downs make it look empty again.
    in.keyQueue[in.keyWrite] = virtualKey;
    in.keyWrite = (in.keyWrite + 1) & 255;
}

void OnKeyUp(uint32_t virtualKey) {
    InputState& in = gInput;
    uint32_t key = virtualKey & 0xFF;
    // Released before anyone could look: keep the press for this frame's IsKeyHit.
    if (in.keyState[key] && in.keyDownFrame[key] == FrameStamp()) in.keyTapFrame[key] = FrameStamp();
    in.keyState[key] = 0;
}

int IsKeyDown(uint32_t key) { return gInput.keyState[key & 0xFF]; }

int IsKeyHit(uint32_t key) {
    InputState& in = gInput;
    key &= 0xFF;
    // A tap counts only in the frame it was pumped in; the next frame update lapses it.
    int hit = in.keyState[key] || in.keyTapFrame[key] == FrameStamp() ? 1 : 0;
    in.keyState[key] = 0;
    in.keyTapFrame[key] = 0;
    return hit;
}

uint8_t GetKeyChar() {
    if (QueueEmpty()) return 0;
    uint8_t key = TakeQueuedKey();
    return TranslateKeyChar(key, gInput.keyState[kShift] != 0, gInput.keyState[kAlt] != 0);
}

void FlushKeys() {
    InputState& in = gInput;
    for (int i = 0; i < 256; ++i) {
        in.keyState[i] = 0;
        in.keyQueue[i] = 0;
        in.keyDownFrame[i] = 0;
        in.keyTapFrame[i] = 0;
    }
    in.keyRead = 0;
    in.keyWrite = 0;
}

void ClearKeyState() { FlushKeys(); }

uint32_t WaitKey() {
    FlushKeys();
    while (QueueEmpty()) {
        if (!UpdateFrame()) return 0;
    }
    return TakeQueuedKey();
}
