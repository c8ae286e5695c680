#pragma once
#include <cstdint>
#include <deque>

#include "platform/os/test_seam.h"

namespace os {

struct SeamState {
    bool virtualClock = false;
    int64_t virtualNs = 0;
    int64_t readStepNs = 10000;
    bool counterAvailable = true;
    uint64_t frame = 0;
    uint64_t idleFrame = ~uint64_t(0);     // the frame in which a pump found nothing while minimised
    std::deque<test::ScriptEvent> script;  // sorted by frame, stable
};

extern SeamState gSeam;

// Nanoseconds on whichever clock is in force (a virtual read advances it).
int64_t ClockNanoseconds();
// Pushes the scripted events that are due into the window system's queue; with `idle`
// set (the window is minimised and the queue is empty) the next one is due regardless.
void DeliverScriptEvents(bool idle);
// Empties the message queue and the pending mouse activity.
void FlushMessages();

}  // namespace os
