#pragma once
#include <cstdint>
#include <vector>

struct Font;

// The font registry and the selected font.
struct TextState {
    // Slots of the FontList; an empty slot (null) is left where a font was freed.
    std::vector<Font*> fonts;
    bool fontListCreated = false;
    int32_t currentFont = 0;  // handle from SelectFont; a plain number, never checked on its own
};

// Reached only by this subsystem's own code; the others call its functions.
extern TextState gText;
