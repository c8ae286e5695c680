/*
 * Creates, frees and rebuilds the font registry held in the text state, and drops or remakes each
 * font's device object across device loss.
 */
#include "engine/text/font_list.h"

#include "engine/text/font_objects.h"
#include "engine/text/fonts_internal.h"
#include "engine/text/text_state.h"

// Drops the device object before freeing the Font, so clearing the registry frees both.
void FontDeleter::operator()(Font* font) const {
    ReleaseFontObject(*font);
    delete font;
}

void CreateFontList() {
    TextState& t = gText;
    // A second call frees the old fonts first, so the default font is loaded into an empty
    // registry.
    if (t.fontListCreated) FreeFontList();
    t.fonts.Clear();
    t.fontListCreated = true;
    t.currentFont = LoadFont("Courier", 12, 1, 0, 0);
}

void FreeFontList() {
    TextState& t = gText;
    t.fonts.Clear();
    t.fontListCreated = false;
}

void ReleaseFontObjects() {
    gText.fonts.ForEach([](int32_t, Font& font) { ReleaseFontObject(font); });
}

void RestoreFontObjects() {
    gText.fonts.ForEach([](int32_t, Font& font) { CreateFontObject(font); });
}
