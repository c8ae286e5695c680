#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"
#include "platform/os/messages.h"

namespace os {
struct Cursor;
}

// The show command a program gets from the system when nothing else is asked for.
constexpr int32_t kShowDefault = 10;

// Window, message pump, timing and debug-log globals. The start values are the ones the
// program entry sets, so that a program with a main of its own (SetGraphicMode first,
// ShutdownEngine last) gets a shown, active window too, not one the frame update waits on
// for ever.
struct FrameState {
    // Entry and window.
    void* instance = nullptr;
    int32_t showCommand = kShowDefault;
    String commandLine;
    os::Window* window = nullptr;
    char title[80] = "Kestrix";
    int32_t windowWidth = 1024;
    int32_t windowHeight = 768;
    uint32_t windowStyle = 0x00CB0000u;
    int32_t windowLeft = 0;
    int32_t windowTop = 0;
    os::Cursor* cursor = nullptr;
    uint8_t windowed = 0;
    uint8_t active = 1;
    uint8_t needsRestore = 0;
    os::Message lastMessage;

    // Timer: counts when the high-resolution counter is there, seconds when it is not.
    uint8_t counterAsked = 0;
    int32_t counterAvailable = 0;
    int64_t counterFrequency = 0;
    int64_t baseCount = 0;
    int64_t lastElapsedCount = 0;
    int64_t stopCount = 0;
    double baseSeconds = 0.0;
    double lastElapsedSeconds = 0.0;
    double stopSeconds = 0.0;
    uint8_t stopped = 0;

    // Frame counting.
    uint32_t frameCounter = 0;
    uint32_t framesPerSecond = 0;
};

// Reached only by this subsystem's own code; the others call its functions.
extern FrameState gFrame;
