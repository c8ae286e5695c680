#pragma once
#include <cstdint>

/// @file
/// The mouse: pointer position, wheel, motion and buttons (masks of kMouseLeft,
/// kMouseRight, kMouseMiddle).

/// The pointer's x in back-buffer pixels (not clamped to the window).
int32_t GetMouseX();
/// The pointer's y in back-buffer pixels (not clamped to the window).
int32_t GetMouseY();
/// The wheel's total since start (120 a notch, positive away from the user).
int32_t GetMouseZ();
/// Relative x motion at the last poll.
int32_t GetMouseXSpeed();
/// Relative y motion at the last poll.
int32_t GetMouseYSpeed();
/// Wheel motion at the last poll (120 a notch).
int32_t GetMouseZSpeed();
/// The buttons down at the last poll, as a mask.
uint32_t GetMouseButtons();
/// Whether every button of the mask is down (a mask of 0 is always true).
bool IsMouseButtonDown(uint32_t mask);
/// True once after the buttons of the mask were all down and no longer are (one latch
/// for every mask).
bool IsMouseButtonReleased(uint32_t mask);
/// Forgets the buttons down until the next poll.
void FlushMouseButtons();
/// Runs the frame update until a button is down and returns the mask; 0 when the program
/// is asked to quit while waiting.
uint32_t WaitMouseButton();
/// Moves the pointer to (x, y) of the window's client area.
void SetMousePosition(int32_t x, int32_t y);
