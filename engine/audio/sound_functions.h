#pragma once
#include "engine/text/kx_string.h"

// Sounds by handle. A handle of 0, above the count or of a freed sound does nothing and
// gives 0 or false. A sound that failed to load still has a handle and quietly does nothing.

int LoadSoundFile(const String& path);  // WAV, Ogg Vorbis or MP3, chosen by the path
void FreeSound(int handle);
int PlaySound(int handle);   // the handle, or 0 for an invalid one
void LoopSound(int handle);  // marks the sound to repeat; nothing clears the mark
void StopSound(int handle);  // and rewinds
void PauseSound(int handle);
void ResumeSound(int handle);
bool IsSoundPlaying(int handle);
bool SetSoundVolume(int handle, float volume);  // 0..1
bool SetSoundFrequency(int handle, int hz);     // 0 restores the sound's own rate
bool SetSoundPan(int handle, float pan);        // -1..1; +1 is full left
