#pragma once
#include <cstdint>

// The character a queued virtual-key code types, given whether Shift and Alt (in practice
// AltGr) are held.
uint8_t TranslateKeyChar(uint8_t key, bool shift, bool alt);
