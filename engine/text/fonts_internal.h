#pragma once
#include <cstdint>

#include "engine/text/fonts.h"
#include "engine/text/kx_string.h"

namespace gfxutil {
class Font;
}

// A font of the FontList: its device object (null before creation, after a failed one or
// while the window is minimised) and what is needed to make it again after a reset.
struct Font {
    gfxutil::Font* object = nullptr;
    String face;
    int32_t size = 0;  // character height in pixels
    uint8_t bold = 0;
    uint8_t italic = 0;
};
