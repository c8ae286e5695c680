#pragma once

// Release-edge detection with one latch per device kind: a press is reported once, when
// the buttons go up again. Callers watching two masks share the latch, by design.
inline bool TakeReleaseEdge(bool down, bool& latch) {
    if (down && !latch) {
        latch = true;
        return false;
    }
    if (!down && latch) {
        latch = false;
        return true;
    }
    return false;
}
