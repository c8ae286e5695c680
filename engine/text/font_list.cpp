#include "engine/text/font_list.h"

#include "engine/text/text_state.h"
#include "engine/text/font_objects.h"
#include "engine/text/fonts.h"

void CreateFontList() {
    TextState& t = gText;
    if (t.fontListCreated) FreeFontList();
    t.fonts.clear();
    t.fontListCreated = true;
    t.currentFont = LoadFont("Courier", 12, 1, 0, 0);
}

void FreeFontList() {
    TextState& t = gText;
    for (Font*& font : t.fonts) {
        if (!font) continue;
        ReleaseFontObject(*font);
        delete font;
        font = nullptr;
    }
    t.fonts.clear();
    t.fonts.shrink_to_fit();
    t.fontListCreated = false;
}

void ReleaseFontObjects() {
    for (Font* font : gText.fonts)
        if (font) ReleaseFontObject(*font);
}

void RestoreFontObjects() {
    for (Font* font : gText.fonts)
        if (font) CreateFontObject(*font);
}
