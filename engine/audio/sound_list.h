#pragma once
#include <memory>
#include <vector>

class Sound;

// The registry of loaded sounds. A handle is a slot's position counted from 1; a freed slot
// is empty and is reused lowest first; the list never shrinks.
struct SoundList {
    std::vector<std::unique_ptr<Sound>> slots;
    int count() const { return static_cast<int>(slots.size()); }
};

void CreateSoundList();  // engine start-up: the registry and the sound device
void FreeSoundList();    // engine shutdown: every sound, then the device
bool HasSoundList();
void UpdateSoundList();  // per frame: sounds marked to repeat that have stopped start again

// The sound behind a handle, or null for 0, a handle above the count or an empty slot.
Sound* FindSound(int handle);
