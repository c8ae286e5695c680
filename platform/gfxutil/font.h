#pragma once
// Text fonts on the software device: a system face chosen by name through fontconfig,
// rendered antialiased with FreeType and blended straight into the device's current
// render target (the back buffer or a render-target surface).

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/device.h"
#include "platform/gfxutil/glyph_cache.h"

namespace gfxutil {

// Text format flags, numbered as the engine passes them.
constexpr uint32_t kTextTop = 0x0;
constexpr uint32_t kTextLeft = 0x0;
constexpr uint32_t kTextExpandTabs = 0x40;
constexpr uint32_t kTextNoClip = 0x100;
constexpr uint32_t kTextCalcRect = 0x400;
constexpr uint32_t kTextNoPrefix = 0x800;

// Weights: 400 regular, 700 bold (600 and up count as bold).
constexpr uint32_t kWeightNormal = 400;
constexpr uint32_t kWeightBold = 700;

// Character heights beyond this are clamped: a glyph cache of larger faces would cost
// memory out of all proportion to any screen.
constexpr int32_t kMaxFontPixels = 512;
// Height 0 asks for a default size.
constexpr int32_t kDefaultFontPixels = 12;

struct FontDesc {
    int32_t height = 0;  // negative: character (em) height; positive: cell height; 0: default
    uint32_t width = 0;  // accepted, not used (glyphs keep their own proportions)
    uint32_t weight = kWeightNormal;
    uint32_t mipLevels = 1;
    bool italic = false;
    uint8_t charSet = 0;
    uint8_t outputPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::string face;
};

// The face file fontconfig chooses for a name, weight and slant. Faces that are not
// installed are replaced by the nearest look-alike we ship ("Courier" by a monospaced face,
// "Verdana" by a wide humanist sans, "Impact" by a heavy condensed sans), and anything
// else unknown by the default sans. `file` is "" when fontconfig finds nothing at all.
struct FaceChoice {
    std::string file;
    int index = 0;
    std::string family;
    bool embolden = false;  // the file has no bold of its own: thicken the outlines
    bool slant = false;     // the file has no italic of its own: shear the outlines
};
FaceChoice ChooseFace(const std::string& name, bool bold, bool italic);

class Font : public gfx::Object {
public:
    // Null when no face can be loaded at all.
    static Font* Create(gfx::Device* device, const FontDesc& desc);

    // Text of `count` bytes (-1: up to the terminator), Windows-1252. Unless kTextNoPrefix,
    // "&" is a mnemonic prefix: "&&" shows one "&", a single "&" is not shown and underlines
    // the character after it (the first such character of a line), and a final "&" shows.
    // With kTextCalcRect the rectangle is grown (right and bottom) to the text's extent and
    // nothing is drawn. Otherwise the text is drawn left and top aligned in the rectangle,
    // one line per CR, LF or CR LF, clipped to the rectangle unless kTextNoClip, in the ARGB
    // colour. Returns the height of the text in pixels (0 for empty text).
    int32_t DrawText(const char* text, int32_t count, gfx::Rect* rect, uint32_t format, uint32_t argb);

    int32_t LineHeight() const { return glyphs_->LineHeight(); }
    int32_t Ascent() const { return glyphs_->Ascent(); }
    const std::string& Family() const { return family_; }
    bool Monospaced() const { return glyphs_->Monospaced(); }

private:
    Font() = default;
    ~Font() override = default;

    struct Line {
        int32_t begin, end;  // byte range
    };
    int32_t LineWidth(const uint8_t* text, int32_t begin, int32_t end, bool expandTabs);
    // `underlined` is the index of the character to underline, or -1.
    void DrawLine(gfx::Surface* target, const gfx::Rect& clip, const uint8_t* text, int32_t begin, int32_t end,
                  int32_t underlined, int32_t x, int32_t y, bool expandTabs, uint32_t argb);

    gfx::Device* device_ = nullptr;
    std::unique_ptr<GlyphCache> glyphs_;
    std::string family_;
};

// The device stands in for the one the font draws with; *out is null on failure.
gfx::Result CreateFont(gfx::Device* device, const FontDesc& desc, Font** out);

// Unicode of a Windows-1252 byte (bytes 0x80-0x9F through the code page's table; its five
// unassigned bytes map to themselves).
uint32_t Cp1252ToUnicode(uint8_t byte);

}  // namespace gfxutil
