#pragma once
#include <cstdint>
#include <vector>

#include "engine/graphics/display_modes.h"
#include "platform/gfx/device.h"

// Bits per pixel of a back-buffer or texture format: 32, 16, or 0 for anything else.
uint32_t FormatBits(gfx::Format format);

// Adds one adapter mode to the list: a mode of a width, height and bit depth already
// listed only raises that entry's refresh rate; anything else is appended.
void AddDisplayMode(std::vector<gfx::DisplayMode>& list, const gfx::DisplayMode& mode);
// Fills the graphics state's mode list from adapter 0, over the five back-buffer formats.
void BuildDisplayModeList();
void FreeDisplayModeList();
