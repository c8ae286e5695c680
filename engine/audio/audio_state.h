#pragma once

namespace sound {
class Device;
class Buffer;
}  // namespace sound
struct SoundList;

// The sound registry and the sound device.
struct AudioState {
    sound::Device* device = nullptr;   // none when the engine runs without sound
    sound::Buffer* primary = nullptr;  // the primary buffer
    SoundList* list = nullptr;         // created at engine start-up
};

// Reached only by this subsystem's own code; the others call its functions.
extern AudioState gAudio;
