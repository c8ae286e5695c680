#pragma once
#include <cstdint>
#include <vector>

#include "engine/util/handle_slots.h"

struct Font;

// Frees a font with its device object.
struct FontDeleter {
    void operator()(Font* font) const;
};

// The font registry and the selected font.
struct TextState {
    HandleSlots<Font, FontDeleter> fonts;
    bool fontListCreated = false;
    int32_t currentFont = 0;  // handle from SelectFont; a plain number, never checked on its own
};

// Reached only by this subsystem's own code; the others call its functions.
extern TextState gText;
