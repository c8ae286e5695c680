/*
 * Draws the shared background at its scroll offset and loads each picture of a three-step cycle.
 */
#include "game/play/background.h"

#include "engine/kestrix.h"

BackgroundState gBackground;

void DrawBackground() {
    DrawImageWrapped(gBackground.image, 0, 0, 0, static_cast<int32_t>(gBackground.scrollOffset), 0);
}

uint32_t LoadNextBackground() {
    String name = String("zv_background") + IntToStr(gBackground.counter) + String(".jpg");
    uint32_t image = LoadPackImage(name);
    // Stretched to the current mode's size, so one picture covers the whole screen at any
    // resolution.
    SetImageSize(image, GetScreenWidth(), GetScreenHeight());
    gBackground.counter = (gBackground.counter + 1) % 3;
    return image;
}
