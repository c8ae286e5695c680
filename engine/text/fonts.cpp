#include "engine/text/fonts.h"

#include <cstdint>

#include "engine/graphics/graphics_internal.h"
#include "engine/text/font_objects.h"
#include "engine/text/text_state.h"
#include "platform/gfxutil/font.h"

namespace {

constexpr uint32_t kCalcRect = gfxutil::kTextCalcRect;
constexpr uint32_t kExpandTabs = gfxutil::kTextExpandTabs;

Font* CurrentFont() { return gText.fonts.Find(gText.currentFont); }

gfxutil::Font* CurrentObject() {
    Font* f = CurrentFont();
    return f ? f->object : nullptr;
}

}  // namespace

void CreateFontObject(Font& font) {
    if (font.object || !EngineDevice()) return;
    gfxutil::FontDesc desc;
    // Negative asks for the character height; the one size with no negative is clamped anyway.
    desc.height = font.size == INT32_MIN ? INT32_MAX : -font.size;
    desc.width = 0;
    desc.weight = font.bold ? gfxutil::kWeightBold : gfxutil::kWeightNormal;
    desc.mipLevels = 1;
    desc.italic = font.italic != 0;
    desc.charSet = 0;          // ANSI
    desc.outputPrecision = 0;  // default
    desc.quality = 4;          // antialiased
    desc.pitchAndFamily = 2;   // variable pitch, no family
    desc.face = font.face.Text();
    gfxutil::CreateFont(EngineDevice(), desc, &font.object);
}

void ReleaseFontObject(Font& font) { gfx::SafeRelease(font.object); }

namespace {

// The extent of a text in the calculate-rectangle sense; (0, 0) without a device object.
gfx::Rect Measure(gfxutil::Font* object, const char* text, uint32_t format) {
    gfx::Rect r{0, 0, 0, 0};
    if (object) object->DrawText(text, -1, &r, format, 0xFFFFFFFFu);
    return r;
}

}  // namespace

int32_t LoadFont(const String& face, int32_t size, uint8_t bold, uint8_t italic, uint8_t) {
    std::unique_ptr<Font, FontDeleter> font(new Font());
    font->face = face;
    font->size = size;
    font->bold = bold ? 1 : 0;
    font->italic = italic ? 1 : 0;
    CreateFontObject(*font);

    return gText.fonts.Add(std::move(font));
}

void SelectFont(int32_t handle) { gText.currentFont = handle; }

void FreeFont(int32_t handle) { gText.fonts.Free(handle); }

void DrawText(int32_t x, int32_t y, const String& text, uint8_t centreX, uint8_t centreY) {
    // The width is halved as an unsigned value, as the original arithmetic did.
    if (centreX) x -= int32_t(uint32_t(GetTextWidth(text)) / 2);
    if (centreY) y -= GetTextHeight(text) / 2;
    gfxutil::Font* object = CurrentObject();
    if (!object) return;
    uint32_t colour = CurrentDrawColor();
    gfx::Rect r{x, y, x, y};
    object->DrawText(text.Text(), -1, &r, kCalcRect, colour);
    // Not clipped to that rectangle: it is the sum of the advances, and clipping to it would
    // cut the overhang of bold and italic letters and everything after an expanded tab.
    object->DrawText(text.Text(), -1, &r, kExpandTabs | gfxutil::kTextNoClip, colour);
}

int32_t GetTextWidth(const String& text) {
    gfx::Rect r = Measure(CurrentObject(), text.Text(), kCalcRect);
    return r.right - r.left;
}

int32_t GetTextHeight(const String&) { return GetFontHeight(); }

int32_t GetFontWidth() {
    gfx::Rect r = Measure(CurrentObject(), "X", kCalcRect);
    return r.right - r.left;
}

int32_t GetFontHeight() {
    gfx::Rect r = Measure(CurrentObject(), "|", kCalcRect);
    return r.bottom - r.top;
}
