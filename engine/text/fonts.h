#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

namespace gfxutil {
class Font;
}

// A font of the FontList: its device object (null before creation, after a failed one or
// while the window is minimised) and what is needed to make it again after a reset.
struct Font {
    gfxutil::Font* object = nullptr;
    String face;
    int32_t size = 0;  // character height in pixels
    uint8_t bold = 0;
    uint8_t italic = 0;
};

// Fonts by handle (a slot's position from 1). The underline flag is accepted and has no effect.
int32_t LoadFont(const String& face, int32_t size, uint8_t bold, uint8_t italic, uint8_t underline);
void SelectFont(int32_t handle);
void FreeFont(int32_t handle);

// Draws in the current font and draw colour with the top-left corner at (x, y), or centred
// on it: horizontally by half the text's width, vertically by half the font's line height.
void DrawText(int32_t x, int32_t y, const String& text, uint8_t centreX, uint8_t centreY);

// Measures in the current font; 0 when it has no device object.
int32_t GetTextWidth(const String& text);
int32_t GetTextHeight(const String& text);  // one line's height, whatever the text
int32_t GetFontWidth();                     // width of "X"
int32_t GetFontHeight();                    // height of "|"
