#pragma once
#include <cstdint>

#include "engine/frame/timing.h"
#include "platform/os/window.h"

// The one-second window timer's procedure: frames per second := frames counted.
void FramesPerSecondProc(os::Window* window, uint32_t message, uintptr_t id, uint32_t time);
