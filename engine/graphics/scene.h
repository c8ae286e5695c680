#pragma once
#include <cstdint>

/// @file
/// The frame's scene, clearing, the clear and draw colours and the viewport.

/// Opens the device scene unless one is open or a render target is active.
void BeginScene();
/// Closes the scene and presents the back buffer; returns the present's result, or 0 when
/// no scene was open (so a second call in a row presents nothing).
int32_t EndFrame();
/// Clears the whole render target and depth buffer to the clear colour; does not open the scene.
void ClearScreen();

/// Sets the clear colour, opaque.
void SetClearColor(uint8_t r, uint8_t g, uint8_t b);
/// Sets the clear colour as 32-bit ARGB.
void SetClearColorValue(uint32_t argb);
/// Sets the draw colour (also the text colour) from the low bytes of r, g, b and a.
void SetDrawColor(int32_t r, int32_t g, int32_t b, int32_t a);
/// Sets the draw colour as 32-bit ARGB.
void SetDrawColorValue(uint32_t argb);
/// The draw colour's red, 0 to 255.
int32_t GetDrawColorRed();
/// The draw colour's green, 0 to 255.
int32_t GetDrawColorGreen();
/// The draw colour's blue, 0 to 255.
int32_t GetDrawColorBlue();

/// Limits drawing to the rectangle (x, y, width, height) of the render target.
void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height);

/// The engine's 3D start state: perspective camera at the origin looking down +z, lit,
/// depth-buffered, bilinear wrapped textures.
void Setup3DMode();
