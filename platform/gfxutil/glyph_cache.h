#pragma once
// One face at one pixel size, with the coverage bitmaps of the 256 single-byte characters
// rendered on first use and kept for the life of the font.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gfxutil {

struct Glyph {
    bool ready = false;
    int32_t advance = 0;  // pen movement in whole pixels
    int32_t left = 0;     // bitmap's left edge from the pen
    int32_t top = 0;      // bitmap's top edge above the baseline
    int32_t width = 0, height = 0;
    std::vector<uint8_t> coverage;  // width * height, 0..255
};

class GlyphCache {
public:
    // Null when the file cannot be opened as a face at that size.
    static std::unique_ptr<GlyphCache> Open(const std::string& file, int index, int32_t height, bool embolden,
                                            bool slant);
    ~GlyphCache();
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    // The glyph of a Windows-1252 byte, rendered the first time it is asked for.
    const Glyph& Get(uint8_t byte) {
        Glyph& g = glyphs_[byte];
        if (!g.ready) Render(byte, g);
        return g;
    }

    int32_t Ascent() const { return ascent_; }
    int32_t LineHeight() const { return ascent_ + descent_; }
    int32_t AverageWidth() const { return averageWidth_; }
    // The underline: its top below the baseline and its thickness, in pixels.
    int32_t UnderlineOffset() const { return underlineOffset_; }
    int32_t UnderlineThickness() const { return underlineThickness_; }
    bool Monospaced() const { return monospaced_; }

private:
    GlyphCache() = default;
    void Render(uint8_t byte, Glyph& glyph);

    struct Face;
    Face* face_ = nullptr;
    bool embolden_ = false;
    bool slant_ = false;
    int32_t ascent_ = 0, descent_ = 0, averageWidth_ = 1;
    int32_t underlineOffset_ = 1, underlineThickness_ = 1;
    bool monospaced_ = false;
    std::array<Glyph, 256> glyphs_{};
};

}  // namespace gfxutil
