#pragma once
#include "platform/os/test_seam.h"

// A look at every input event as the window system hands it over, with the frame number
// it arrives in, in the same form a test script delivers events: recorded input is a
// script that plays the same run again.
namespace os {

// Called once per key, pointer, button, wheel or close event of the program's window.
using EventTap = void (*)(const test::ScriptEvent& event, void* data);
// Null removes the tap. The tap keeps the window system's event layer running.
void SetEventTap(EventTap tap, void* data);

}  // namespace os
