#pragma once
#include <memory>
#include <vector>

#include "engine/util/handle_slots.h"

class Sound;

// The registry of loaded sounds, by the handle rule of HandleSlots.
struct SoundList {
    HandleSlots<Sound> slots;
    int count() const { return slots.Count(); }
};

void CreateSoundList();  // engine start-up: the registry and the sound device
void FreeSoundList();    // engine shutdown: every sound, then the device
bool HasSoundList();
void UpdateSoundList();  // per frame: sounds marked to repeat that have stopped start again

// The sound behind a handle, or null for 0, a handle above the count or an empty slot.
Sound* FindSound(int handle);
