#include "engine/input/keyboard.h"

#include "engine/frame/engine_state.h"
#include "engine/frame/frame_update.h"
#include "engine/input/input_devices.h"
#include "engine/input/key_char_table.h"

namespace {

constexpr uint32_t kShift = 16;
constexpr uint32_t kAlt = 18;

bool QueueEmpty() { return gEngine.input.keyRead == gEngine.input.keyWrite; }

uint8_t TakeQueuedKey() {
    InputState& in = gEngine.input;
    uint8_t key = static_cast<uint8_t>(in.keyQueue[in.keyRead] & 0xFF);
    in.keyRead = (in.keyRead + 1) & 255;
    return key;
}

} // namespace

void OnKeyDown(uint32_t virtualKey) {
    InputState& in = gEngine.input;
    in.keyState[virtualKey & 0xFF] = 1;
    // No check for a full ring: 256 unread key-downs make it look empty again.
    in.keyQueue[in.keyWrite] = virtualKey;
    in.keyWrite = (in.keyWrite + 1) & 255;
}

void OnKeyUp(uint32_t virtualKey) { gEngine.input.keyState[virtualKey & 0xFF] = 0; }

int IsKeyDown(uint32_t key) { return gEngine.input.keyState[key & 0xFF]; }

int IsKeyHit(uint32_t key) {
    uint8_t& state = gEngine.input.keyState[key & 0xFF];
    int hit = state;
    state = 0;
    return hit;
}

uint8_t GetKeyChar() {
    if (QueueEmpty()) return 0;
    uint8_t key = TakeQueuedKey();
    return TranslateKeyChar(key, gEngine.input.keyState[kShift] != 0, gEngine.input.keyState[kAlt] != 0);
}

void FlushKeys() {
    InputState& in = gEngine.input;
    for (int i = 0; i < 256; ++i) {
        in.keyState[i] = 0;
        in.keyQueue[i] = 0;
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
