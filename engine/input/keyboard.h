#pragma once
#include <cstdint>

/// @file
/// The keyboard, by virtual-key code (kKeyEscape, kKeyA, ...; codes 0 to 255).

/// 1 while the key is down (since its last key-down, unless IsKeyHit took it), else 0.
int IsKeyDown(uint32_t key);
/// 1 once for each key-down of the key (it then reads as up until the next), else 0.
int IsKeyHit(uint32_t key);
/// The next key pressed, as a character (Windows-1252, Shift and AltGr applied); keys that
/// give no character come back as their virtual-key code; 0 when no key is waiting.
uint8_t GetKeyChar();
/// Forgets every key that is down and every key waiting.
void FlushKeys();
/// Forgets the keys, then runs the frame update until a key is pressed and returns its
/// virtual-key code; 0 when the program is asked to quit while waiting.
uint32_t WaitKey();
