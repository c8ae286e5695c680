#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

String GetJoystickName(int joy);
int GetJoystickType(int joy);
bool IsJoystickButtonDown(int button, int joy);
bool IsJoystickButtonReleased(int button, int joy);
int GetJoystickButton(int joy);
int WaitJoystickRelease(int joy);
float GetJoystickX(int joy);
float GetJoystickY(int joy);
float GetJoystickZ(int joy);
float GetJoystickXDir(int joy);
float GetJoystickYDir(int joy);
float GetJoystickZDir(int joy);
uint32_t GetJoystickPOV(int joy);
void PollJoysticks();
// Number of controllers in the table (those found at start-up, then any plugged in later).
int GetJoystickCount();
