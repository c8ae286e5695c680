#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

/// @file
/// Asset loaders over the current pack (OpenPack). Each reads one entry, by name or by its
/// index in the pack, hands its bytes to the receiving subsystem and frees them again; each
/// returns that subsystem's handle, or 0 without a pack, for an entry that is missing or
/// unreadable, or when the receiver fails. Nothing is looked for outside the pack.

/// An image of the picture entry; 0 on failure.
uint32_t LoadPackImage(const String& name);
/// An image of the picture entry at index; 0 on failure.
uint32_t LoadPackImageByIndex(int32_t index);
/// A sprite sheet of the picture entry, cut as LoadSpriteSheetFile cuts; 0 on failure.
uint32_t LoadPackSpriteSheet(const String& name, uint32_t frameWidth, uint32_t frameHeight, int32_t firstFrame,
                             uint32_t frameCount);
/// A sprite sheet of the picture entry at index; 0 on failure.
uint32_t LoadPackSpriteSheetByIndex(int32_t index, uint32_t frameWidth, uint32_t frameHeight, int32_t firstFrame,
                                    uint32_t frameCount);

/// A sound of the entry, written under its name into the run's private temporary
/// directory (a name with directory parts or ".." is reduced to a plain file name there)
/// and removed as soon as the sound has been loaded; 0 on failure.
int LoadPackSound(const String& name);
/// A sound of the entry at index, written under its stored name; 0 on failure.
int LoadPackSoundByIndex(int32_t index);

/// A video of the entry, played from a new "KSX" temporary file that is deleted when the
/// video is freed (or at once when it gives no video); 0 on failure.
uint32_t LoadPackVideo(const String& name);
/// A video of the entry at index; its temporary file stays until engine shutdown; 0 on failure.
uint32_t LoadPackVideoByIndex(int32_t index);

/// A font of the entry, whose text is "<face><separator> <size>": LoadFont(face, size, 0,
/// 0, 0); 0 on failure.
int32_t LoadPackFont(const String& name);
/// A font of the entry at index; 0 on failure.
int32_t LoadPackFontByIndex(int32_t index);

/// A bank holding the entry's bytes; 0 on failure.
int LoadPackBank(const String& name);
/// A bank holding the bytes of the entry at index; 0 on failure.
int LoadPackBankByIndex(int32_t index);

/// The file name a pack entry is written under in the temporary directory: the last part of
/// the name after any '/' or '\', with "." and ".." (and an empty name) replaced.
String SafeTempFileName(const String& name);
