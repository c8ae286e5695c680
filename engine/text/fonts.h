#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

/// @file
/// Fonts by handle (a slot's position from 1; handle 1 is the engine's bold 12-pixel
/// "Courier") and text drawing in the current font.

/// Loads the installed face that best matches the name at size pixels high and returns its
/// handle; a face that cannot be made still gets a handle that measures 0 and draws
/// nothing. The underline flag is accepted and has no effect.
int32_t LoadFont(const String& face, int32_t size, uint8_t bold, uint8_t italic, uint8_t underline);
/// Makes the font current for drawing and measuring.
void SelectFont(int32_t handle);
/// Frees the font and its slot; nothing for a handle that names no font.
void FreeFont(int32_t handle);

/// Draws in the current font and draw colour with the top-left corner at (x, y), or centred
/// on it: horizontally by half the text's width, vertically by half the font's line height.
void DrawText(int32_t x, int32_t y, const String& text, uint8_t centreX, uint8_t centreY);

/// Width of the text in pixels in the current font; 0 when it has no device object.
int32_t GetTextWidth(const String& text);
/// One line's height in the current font, whatever the text; 0 without a device object.
int32_t GetTextHeight(const String& text);
/// Width of "X" in the current font; 0 without a device object.
int32_t GetFontWidth();
/// Height of "|" in the current font; 0 without a device object.
int32_t GetFontHeight();
