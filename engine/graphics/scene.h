#pragma once
#include <cstdint>

// Opens the device scene unless one is open or a render target is active.
void BeginScene();
// Closes the scene and presents the back buffer; the present's result, or 0 when no
// scene was open (so a second call in a row presents nothing).
int32_t EndFrame();
// Whole render target and depth buffer to the clear colour; does not open the scene.
void ClearScreen();

void SetClearColor(uint8_t r, uint8_t g, uint8_t b);
void SetClearColorValue(uint32_t argb);
void SetDrawColor(int32_t r, int32_t g, int32_t b, int32_t a);
void SetDrawColorValue(uint32_t argb);
int32_t GetDrawColorRed();
int32_t GetDrawColorGreen();
int32_t GetDrawColorBlue();

void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height);

// The engine's 3D start state: perspective camera at the origin looking down +z, lit,
// depth-buffered, bilinear wrapped textures.
void Setup3DMode();
