/*
 * Animates the background star field. InitStars places each star at random and makes it either
 * slow and dim or fast and bright. UpdateStars moves stars down, wrapping them at the bottom, and
 * DrawStars plots each one in grey at its brightness.
 */
#include "game/play/stars.h"

#include "engine/kestrix.h"
#include "game/play/game_state.h"

Star gStars[kStarCount];

namespace {

// Pixels per frame of the two kinds.
constexpr int32_t kSlowStarSpeed = 2;
constexpr int32_t kFastStarSpeed = 4;

}  // namespace

void InitStars() {
    const uint32_t w = static_cast<uint32_t>(SignedScreenWidth()), h = static_cast<uint32_t>(SignedScreenHeight());
    for (Star& s : gStars) {
        // The screen width and height must be nonzero for these modulos.
        s.x = static_cast<int32_t>(Random32() % w);
        s.y = static_cast<int32_t>(Random32() % h);
        const bool slow = Random32() % 2 == 0;
        s.kind = slow ? 1 : 2;
        s.brightness = slow ? 128 : 255;
    }
}

void UpdateStars() {
    const int32_t h = SignedScreenHeight();
    for (Star& s : gStars) {
        s.y += s.kind == 1 ? kSlowStarSpeed : kFastStarSpeed;
        // Wrapping keeps the overshoot: at height 480, a fast star at 479 moves to 483 and then to
        // 3.
        if (s.y > h)
            s.y -= h;
        else if (s.y < 0)
            s.y += h;
    }
}

void DrawStars() {
    for (const Star& s : gStars) {
        SetDrawColor(s.brightness, s.brightness, s.brightness, 255);
        DrawPoint(s.x, s.y);
    }
}
