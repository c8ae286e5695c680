#pragma once
#include "engine/text/fonts_internal.h"

// Making and dropping a font's device object, for the registry's own passes.
void CreateFontObject(Font& font);  // from the stored face, size and style; stays null on failure
void ReleaseFontObject(Font& font);
