#pragma once
#include <cstdint>

// The scrolling background every screen shares: the current picture, its scroll offset
// (never reset, so the scroll continues from screen to screen) and the background counter.
struct BackgroundState {
    uint32_t image = 0;
    float scrollOffset = 0.0f;
    int32_t counter = 1;
};

extern BackgroundState gBackground;

// Draws the current background at the scroll offset; the caller then adds 1 to the offset.
void DrawBackground();
// Loads the next picture of the sequence ("zv_background" + counter + ".jpg", counter
// going 1, 2, 0, 1, ... across games), sized to the screen; the caller makes it current.
uint32_t LoadNextBackground();
