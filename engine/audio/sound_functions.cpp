/*
 * Handle-based sound calls look the sound up in the registry and forward to its virtual methods,
 * turning status codes into booleans where success is 0 or above.
 */
#include "engine/audio/sound_functions.h"

#include "engine/audio/audio_state.h"
#include "engine/audio/sound.h"
#include "engine/audio/sound_list.h"

int LoadSoundFile(const String& path) {
    SoundList* list = gAudio.list;
    if (!list) {
        return 0;
    }
    std::unique_ptr<Sound> sound = NewSoundForPath(path);
    // The load status is ignored, so a sound that failed to load still takes a slot and gets a
    // handle.
    sound->Load(path);
    return list->slots.Add(std::move(sound));
}

void FreeSound(int handle) {
    // Checked first so that 0, unknown or already freed handles never reach the slot table.
    if (FindSound(handle)) {
        gAudio.list->slots.Free(handle);
    }
}

int PlaySound(int handle) {
    Sound* s = FindSound(handle);
    if (!s) {
        return 0;
    }
    // The handle comes back even when Play reports a failure status.
    s->Play();
    return handle;
}

void LoopSound(int handle) {
    if (Sound* s = FindSound(handle)) {
        s->repeat = true;
    }
}

void StopSound(int handle) {
    if (Sound* s = FindSound(handle)) {
        s->Stop();
    }
}

void PauseSound(int handle) {
    if (Sound* s = FindSound(handle)) {
        s->Pause();
    }
}

void ResumeSound(int handle) {
    if (Sound* s = FindSound(handle)) {
        s->Play();
    }
}

bool IsSoundPlaying(int handle) {
    Sound* s = FindSound(handle);
    return s && s->IsPlaying();
}

bool SetSoundVolume(int handle, float volume) {
    Sound* s = FindSound(handle);
    return s && s->SetVolume(volume) >= 0;
}

bool SetSoundFrequency(int handle, int hz) {
    Sound* s = FindSound(handle);
    return s && s->SetFrequency(hz) >= 0;
}

bool SetSoundPan(int handle, float pan) {
    Sound* s = FindSound(handle);
    return s && s->SetPan(pan) >= 0;
}
