#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

// Display queries.
uint32_t GetScreenWidth();  // the viewport's, so they follow SetViewport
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
