#pragma once
#include <cstdint>
#include <vector>

#include "engine/text/kx_string.h"
#include "platform/gfx/device.h"

// Bits per pixel of a back-buffer or texture format: 32, 16, or 0 for anything else.
uint32_t FormatBits(gfx::Format format);

// Adds one adapter mode to the list: a mode of a width, height and bit depth already
// listed only raises that entry's refresh rate; anything else is appended.
void AddDisplayMode(std::vector<gfx::DisplayMode>& list, const gfx::DisplayMode& mode);
// Fills gEngine.graphics' mode list from adapter 0, over the five back-buffer formats.
void BuildDisplayModeList();
void FreeDisplayModeList();

// Display queries.
uint32_t GetScreenWidth();   // the viewport's, so they follow SetViewport
uint32_t GetScreenHeight();
int32_t GetScreenDepth();
uint32_t GetDisplayModeCount();
uint32_t GetDisplayModeWidth(uint32_t index);
uint32_t GetDisplayModeHeight(uint32_t index);
uint32_t GetDisplayModeRefreshRate(uint32_t index);
uint32_t GetDisplayModeDepth(uint32_t index);
int32_t IsDisplayModeAvailable(uint32_t width, uint32_t height, uint32_t depth);
String GetVideoCardName();
uint32_t GetInitialTextureMemory();
uint32_t GetAvailableTextureMemory();
uint32_t GetScanLine();
void WaitVerticalBlank(uint32_t count);
