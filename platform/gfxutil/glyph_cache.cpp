/*
 * Opens one FreeType face at a pixel em derived from the requested height, measures its ascent,
 * descent, underline and average width in whole pixels, and renders Windows-1252 glyphs on demand
 * into 8-bit coverage bitmaps. Open fills every metric before returning, and Render reads the Face
 * record and the embolden and slant flags that Open set. The Face record owns the FT_Face, and the
 * destructor releases it. The FreeType library is shared by every cache and is never released.
 */
#include "platform/gfxutil/glyph_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

#include "platform/gfxutil/font.h"
#include "platform/os/last_error.h"

namespace gfxutil {

namespace {

// One library for the process: the engine draws text on one thread only.
FT_Library Library() {
    // The lambda runs once, so a failed FT_Init_FreeType is not retried: every later Open then
    // fails with "cannot start FreeType".
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return library;
}

// Converts font units to pixels at `em`, rounding half up for positive values; for example, 1854
// units at em 16 with 2048 units per em gives (29664 + 1024) / 2048 = 14.
int32_t Scale(long fontUnits, int32_t em, long unitsPerEm) {
    if (unitsPerEm <= 0) return 0;
    return int32_t((double(fontUnits) * em + unitsPerEm / 2) / double(unitsPerEm));
}

}  // namespace

// The FreeType handle, the chosen pixel em and the embolden strength in 26.6 fixed point, which is
// 0 when not emboldening.
struct GlyphCache::Face {
    FT_Face face = nullptr;
    int32_t em = 0;
    FT_Pos emboldenStrength = 0;
};

GlyphCache::~GlyphCache() {
    if (face_) {
        if (face_->face) FT_Done_Face(face_->face);
        delete face_;
    }
}

namespace {

std::string FreeTypeReason(FT_Error error) {
    const char* text = FT_Error_String(error);  // null unless FreeType keeps its messages
    return text ? std::string(": ") + text : ": error " + std::to_string(error);
}

}  // namespace

std::unique_ptr<GlyphCache> GlyphCache::Open(const std::string& file, int index, int32_t height, bool embolden,
                                             bool slant) {
    FT_Library library = Library();
    if (!library) {
        os::SetLastError("cannot start FreeType");
        return nullptr;
    }
    if (file.empty()) {
        os::SetLastError("no font file matches");
        return nullptr;
    }
    FT_Face face = nullptr;
    if (FT_Error error = FT_New_Face(library, file.c_str(), index, &face); error != 0) {
        os::SetLastError("FreeType cannot open " + file + FreeTypeReason(error));
        return nullptr;
    }
    // Bitmap-only faces cannot be sized freely, sheared or emboldened, and a zero units-per-em
    // value would divide by zero in Scale and in the em computation below.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        os::SetLastError(file + " is not a scalable font");
        FT_Done_Face(face);
        return nullptr;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);

    // The face's own line spacing, as the system's text layout measures a cell.
    long upem = face->units_per_EM;
    long ascentUnits = face->ascender, descentUnits = -face->descender;
    long averageUnits = 0;
    // The OS/2 usWin metrics are used only when their sum is positive. Otherwise the hhea ascender
    // and descender already loaded stay in use.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            ascentUnits = os2->usWinAscent;
            descentUnits = os2->usWinDescent;
        }
        averageUnits = os2->xAvgCharWidth;
    }
    // With no usable metrics at all, the whole em is taken as ascent so that the line height is
    // never zero.
    if (ascentUnits + descentUnits <= 0) {
        ascentUnits = upem;
        descentUnits = 0;
    }

    // For example, a cell height of 20 with 2048 units per em and ascent plus descent of 2400
    // units gives round(20 * 2048 / 2400) = 17.
    int32_t em;
    if (height < 0) {
        em = -height;
    } else {
        // A positive height is the whole cell: find the em that gives it.
        em = int32_t(std::lround(double(height) * upem / double(ascentUnits + descentUnits)));
    }
    // A height of 0 arrives here as em 0 and becomes 1.
    em = std::clamp(em, 1, kMaxFontPixels);
    if (FT_Error error = FT_Set_Pixel_Sizes(face, 0, FT_UInt(em)); error != 0) {
        os::SetLastError("FreeType cannot size " + file + FreeTypeReason(error));
        FT_Done_Face(face);
        return nullptr;
    }

    std::unique_ptr<GlyphCache> cache(new GlyphCache());
    // The strength is em/20 pixels in 26.6 units, at least one pixel (64). Em 40 gives 128, which
    // is 2 px, and em 16 gives 51, which is raised to 64.
    cache->face_ = new Face{face, em, embolden ? FT_Pos(std::max(64, em * 64 / 20)) : 0};
    cache->embolden_ = embolden;
    cache->slant_ = slant;
    cache->ascent_ = Scale(ascentUnits, em, upem);
    cache->descent_ = Scale(descentUnits, em, upem);
    cache->monospaced_ = FT_IS_FIXED_WIDTH(face);
    // The face's own underline (its position is the middle of the stroke), kept inside the
    // line so that it never reaches the next one.
    int32_t thickness = std::max(1, Scale(face->underline_thickness, em, upem));
    // FreeType gives the underline position as negative below the baseline; negating it and
    // subtracting half the stroke gives the stroke's top.
    int32_t offset = Scale(-long(face->underline_position), em, upem) - thickness / 2;
    if (face->underline_thickness <= 0) offset = std::max(1, em / 10);
    thickness = std::min(thickness, std::max(1, cache->descent_));
    cache->underlineThickness_ = thickness;
    // Keeps the stroke inside the descent. For example, descent 4 with thickness 1 limits the
    // offset to 1..3.
    cache->underlineOffset_ = std::clamp(offset, 1, std::max(1, cache->descent_ - thickness));
    // Get('x') renders through face_, so this must come after face_ is assigned above.
    int32_t average = averageUnits > 0 ? Scale(averageUnits, em, upem) : cache->Get('x').advance;
    cache->averageWidth_ = std::max(1, average);
    return cache;
}

void GlyphCache::Render(uint8_t byte, Glyph& glyph) {
    // The slot is marked ready even when loading or rendering fails below, so a failing byte stays
    // an empty glyph and is not retried.
    glyph = Glyph{};
    glyph.ready = true;
    if (byte < 0x20) return;  // control characters take no room (line breaks and tabs are laid out by the font)
    FT_Face face = face_->face;
    // FT_LOAD_NO_BITMAP makes FreeType load the outline even when the face has embedded bitmaps,
    // so the shear and emboldening below apply.
    if (FT_Load_Char(face, Cp1252ToUnicode(byte), FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    FT_Pos extra = 0;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (slant_) {
            FT_Matrix shear{0x10000, 0x3800, 0, 0x10000};  // about 12 degrees
            FT_Outline_Transform(&slot->outline, &shear);
        }
        if (embolden_) {
            FT_Outline_EmboldenXY(&slot->outline, face_->emboldenStrength, 0);
            // Emboldening widens the outline by the strength, so the advance grows by the same
            // amount.
            extra = face_->emboldenStrength;
        }
    }
    // Rounds a 26.6 advance to the nearest pixel. For example, 600 (9.375 px) plus 32 gives 632,
    // and 632 >> 6 is 9.
    glyph.advance = int32_t((slot->advance.x + extra + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& bitmap = slot->bitmap;
    // Empty bitmaps, such as a space, keep their advance but have no coverage.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0) return;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = int32_t(bitmap.width);
    glyph.height = int32_t(bitmap.rows);
    glyph.coverage.resize(size_t(glyph.width) * glyph.height);
    for (int32_t y = 0; y < glyph.height; ++y) {
        // Rows are `pitch` bytes apart, and only `width` bytes of each row are copied, so the
        // coverage is packed without padding.
        const unsigned char* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
        std::copy(row, row + glyph.width, glyph.coverage.begin() + ptrdiff_t(y) * glyph.width);
    }
}

}  // namespace gfxutil
