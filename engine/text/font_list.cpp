#include "engine/text/font_list.h"

// Placeholder until this subsystem's registry is built; the owner replaces this file.
void CreateFontList() {}
void FreeFontList() {}
void ReleaseFontObjects() {}
void RestoreFontObjects() {}
