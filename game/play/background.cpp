#include "game/play/background.h"

#include "engine/kestrix.h"

BackgroundState gBackground;

void DrawBackground() {
    DrawImageWrapped(gBackground.image, 0, 0, 0, static_cast<int32_t>(gBackground.scrollOffset), 0);
}
