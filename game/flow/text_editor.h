#pragma once
#include <cstdint>

#include "engine/kestrix.h"

// One frame of the one-line text editor: takes the next typed key, edits text in place
// (at most maxLength characters) and draws it with its top-left corner at (x, y), with a
// blinking caret. -1 while editing goes on, 0 when Escape ended it, 1 when Enter did.
// The cursor and the blink counter are shared by every call; reset puts both at 0.
int32_t EditTextLine(int32_t x, int32_t y, String& text, int32_t maxLength, bool reset);
