#pragma once
#include "engine/text/kx_string.h"

/// @file
/// Sounds by handle. A handle of 0, above the count or of a freed sound does nothing and
/// gives 0 or false. A sound that failed to load still has a handle and quietly does nothing.

/// Loads a WAV, Ogg Vorbis or MP3 file (chosen by the path) and returns its handle, also
/// when loading failed.
int LoadSoundFile(const String& path);
/// Stops the sound and frees it and its slot.
void FreeSound(int handle);
/// Plays the sound from where it stands (once, or repeating after LoopSound); returns the
/// handle, or 0 for an invalid one.
int PlaySound(int handle);
/// Marks the sound to repeat; nothing clears the mark.
void LoopSound(int handle);
/// Stops the sound and rewinds it.
void StopSound(int handle);
/// Stops the sound where it is, so ResumeSound goes on from there.
void PauseSound(int handle);
/// Plays a paused sound on from where it stopped.
void ResumeSound(int handle);
/// Whether the sound is playing.
bool IsSoundPlaying(int handle);
/// Sets the volume, 0 silent to 1 full (clamped); false when it could not be set.
bool SetSoundVolume(int handle, float volume);
/// Sets the playback rate in hertz, 0 restoring the sound's own; false when it could not be
/// set (MP3 sounds never can).
bool SetSoundFrequency(int handle, int hz);
/// Sets the pan, -1 to 1 (clamped), +1 full left; false when it could not be set (MP3
/// sounds never can).
bool SetSoundPan(int handle, float pan);
