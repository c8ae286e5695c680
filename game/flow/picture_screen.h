#pragma once

#include "engine/kestrix.h"

// A full-screen picture from the pack (the instructions, the credits) until Escape,
// Enter, a mouse click or the first joystick button.
void ShowPicture(const String& name);
