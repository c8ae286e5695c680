#pragma once
#include <cstdint>

void ClearKeyState();     // program entry: key-state bytes and key queue emptied
void SetupInput();        // mouse and joysticks
void ShutdownInput();     // mouse, joysticks, then the input system
void PollInputDevices();  // the per-frame mouse and joystick read of the frame update
void OnKeyDown(uint32_t virtualKey);
void OnKeyUp(uint32_t virtualKey);
void OnMouseMove(uint32_t x, uint32_t y);
