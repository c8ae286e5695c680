// A program that uses the engine without its entry point: its own main starts the engine,
// draws a few frames and shuts it down. It must end by itself, with exit code 0.
#include <cstdio>

#include "engine/kestrix.h"

int main() {
    SetGraphicMode(320, 240, 32, 2);
    for (int frame = 0; frame < 3 && UpdateFrame(); ++frame) {
        SetClearColor(0, 0, 255);
        ClearScreen();
        EndFrame();
    }
    ShutdownEngine();
    std::puts("own main done");
    return 0;
}
