#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

/// @file
/// Display queries: the screen, the display modes and the graphics card.

/// The viewport's width in pixels (so it follows SetViewport); 0 before start-up.
uint32_t GetScreenWidth();
/// The viewport's height in pixels; 0 before start-up.
uint32_t GetScreenHeight();
/// Bits per pixel of the back buffer, 16 or 32; 0 before start-up.
int32_t GetScreenDepth();
/// Number of display modes the display offers.
uint32_t GetDisplayModeCount();
/// Width of the display mode at index (from 0); 0 for an index past the last.
uint32_t GetDisplayModeWidth(uint32_t index);
/// Height of the display mode at index; 0 for an index past the last.
uint32_t GetDisplayModeHeight(uint32_t index);
/// Refresh rate in hertz of the display mode at index; 0 for an index past the last.
uint32_t GetDisplayModeRefreshRate(uint32_t index);
/// Bits per pixel of the display mode at index (32 or 16); 0 for an index past the last.
uint32_t GetDisplayModeDepth(uint32_t index);
/// 1 when a display mode of that width, height and depth (16 or 32) exists, else 0.
int32_t IsDisplayModeAvailable(uint32_t width, uint32_t height, uint32_t depth);
/// The graphics adapter's description.
String GetVideoCardName();
/// The texture memory available when the device was made, in bytes.
uint32_t GetInitialTextureMemory();
/// The device's estimate of the texture memory available now, in bytes; 0 without a device.
uint32_t GetAvailableTextureMemory();
/// The scan line the display is drawing now; 0 without a device.
uint32_t GetScanLine();
/// Waits for count vertical blanks to begin and end.
void WaitVerticalBlank(uint32_t count);
