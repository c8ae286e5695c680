#pragma once
#include <cstdint>

// The playback clock both kinds of video share. All arithmetic is unsigned 32-bit.
struct VideoTiming {
    uint32_t currentFrame = 0;  // the frame due now
    uint32_t elapsed = 0;       // milliseconds played since the start of the current pass
    uint32_t lastTime = 0;      // millisecond clock at the previous update; 0 = not started
};

// One update at millisecond time `now`. `show(n)` puts frame n into the image (and may
// change *msPerFrame, as GIF delays do); it runs first, for frame 0 on the first update
// and otherwise for the frame the previous update computed. False when the end was
// passed: the video is then back at frame 0.
template <typename Show>
bool AdvanceVideo(VideoTiming& t, uint32_t now, const uint32_t* msPerFrame, uint32_t frameCount, Show&& show) {
    if (t.lastTime == 0) {
        show(0u);
        t.lastTime = now;
        return true;
    }
    show(t.currentFrame);
    t.elapsed += now - t.lastTime;
    // Videos are only registered with a frame period; the guard keeps a zero from dividing.
    t.currentFrame = *msPerFrame ? t.elapsed / *msPerFrame : 0;
    if (t.currentFrame >= frameCount) {
        t.currentFrame = 0;
        t.elapsed = 0;
        return false;
    }
    t.lastTime = now;
    return true;
}
