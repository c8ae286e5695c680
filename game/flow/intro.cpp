#include "game/flow/intro.h"

#include "engine/kestrix.h"

namespace {

// A typed key (one queue entry per test), a click or the first joystick button.
bool SkipRequested() {
    return GetKeyChar() != 0 || IsMouseButtonReleased(kMouseLeft) || IsJoystickButtonReleased(kJoystickButton1, 0);
}

}  // namespace

void PlayIntro() {
    const uint32_t w = GetScreenWidth(), h = GetScreenHeight();
    uint32_t video = LoadPackVideo("ZV_VideoIntro.avi");
    SetImageSize(video, w, h);
    uint32_t picture = LoadPackImage("ZV_intro.jpg");
    SetImageSize(picture, w, h);

    // The video's own clock paces it.
    while (UpdateFrame() && !SkipRequested() && UpdateVideo(video)) {
        DrawVideo(video, 0, 0);
        EndFrame();
    }
    FreeVideo(video);
    FlushKeys();

    while (UpdateFrame() && !SkipRequested()) {
        DrawImage(picture, 0, 0, 0);
        EndFrame();
    }
    FreeImage(picture);
    FlushKeys();
}
