#include "engine/audio/sound_list.h"

// Placeholder until this subsystem's registry is built; the owner replaces this file.
void CreateSoundList() {}
void FreeSoundList() {}
void UpdateSoundList() {}
bool HasSoundList() { return false; }
