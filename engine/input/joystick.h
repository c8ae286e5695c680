#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

/// @file
/// Joysticks and game pads, addressed by joy, their 0-based index in the order they were
/// found. Buttons are numbered from 1 (kJoystickButton1). Every query gives its absent
/// value (0, 0.0, false or "") for a joystick that is not there.

/// The controller's name.
String GetJoystickName(int joy);
/// 1 for a game pad, 2 for a joystick, driving or flight controller, 0 otherwise.
int GetJoystickType(int joy);
/// Whether the button is down.
bool IsJoystickButtonDown(int button, int joy);
/// True once after the button was down and no longer is (one latch for all joysticks).
bool IsJoystickButtonReleased(int button, int joy);
/// The lowest-numbered button that is down, or 0.
int GetJoystickButton(int joy);
/// Runs the frame update until no button is down (or the program is to quit); returns 0.
int WaitJoystickRelease(int joy);
/// The x axis, about -1 (left) to +1 (right).
float GetJoystickX(int joy);
/// The y axis, about -1 (up) to +1 (down).
float GetJoystickY(int joy);
/// The z axis (throttle), about -1 to +1.
float GetJoystickZ(int joy);
/// The x axis as a direction: -1 only at the left end, +1 only at the right end, else 0.
float GetJoystickXDir(int joy);
/// The y axis as a direction: -1 only at the top end, +1 only at the bottom end, else 0.
float GetJoystickYDir(int joy);
/// The z axis as a direction: -1 or +1 only at its ends, else 0.
float GetJoystickZDir(int joy);
/// The first point-of-view hat in hundredths of a degree clockwise from north
/// (0xFFFFFFFF when centred).
uint32_t GetJoystickPOV(int joy);
/// Reads every joystick once more, outside the frame update.
void PollJoysticks();
/// Number of controllers in the table (those found at start-up, then any plugged in later).
int GetJoystickCount();
