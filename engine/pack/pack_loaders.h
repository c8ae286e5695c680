#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

// Asset loaders over the current pack (OpenPack). Each reads one entry, hands its bytes to
// the receiving subsystem and frees them again; each returns that subsystem's handle, or 0
// without a pack, for an entry that is missing or unreadable, or when the receiver fails.
// Nothing is looked for outside the pack.

uint32_t LoadPackImage(const String& name);
uint32_t LoadPackImageByIndex(int32_t index);
uint32_t LoadPackSpriteSheet(const String& name, uint32_t frameWidth, uint32_t frameHeight, int32_t firstFrame,
                             uint32_t frameCount);
uint32_t LoadPackSpriteSheetByIndex(int32_t index, uint32_t frameWidth, uint32_t frameHeight, int32_t firstFrame,
                                    uint32_t frameCount);

// Sounds are written under their name into the run's private temporary directory (a name
// with directory parts or ".." is reduced to a plain file name there) and the file is
// removed as soon as the sound has been loaded.
int LoadPackSound(const String& name);
int LoadPackSoundByIndex(int32_t index);

// Videos go into a new "KSX" temporary file that LoadVideo plays. By name, the file is
// deleted when the video is freed; by index, it stays until engine shutdown. A file that
// gives no video is removed at once.
uint32_t LoadPackVideo(const String& name);
uint32_t LoadPackVideoByIndex(int32_t index);

// A font entry is the text "<face><separator> <size>": LoadFont(face, size, 0, 0, 0).
int32_t LoadPackFont(const String& name);
int32_t LoadPackFontByIndex(int32_t index);

// A bank holding the entry's bytes.
int LoadPackBank(const String& name);
int LoadPackBankByIndex(int32_t index);

// The file name a pack entry is written under in the temporary directory: the last part of
// the name after any '/' or '\', with "." and ".." (and an empty name) replaced.
String SafeTempFileName(const String& name);
