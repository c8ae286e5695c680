/*
 * Picks font files through fontconfig and draws 8-bit text into a device's render target.
 * ChooseFace asks fontconfig for the requested family; when the answer is neither that family nor
 * its listed look-alike, it retries with the table's substitute. Font::Create opens a glyph cache
 * for that choice and falls back to any sans face. DrawText strips '&' mnemonic prefixes and
 * splits the text into lines. It then either measures them with LineWidth or locks the target once
 * and draws each line through DrawLine, which blends glyph coverage into the pixels using the
 * colour's alpha.
 */
#include "platform/gfxutil/font.h"

#include <fontconfig/fontconfig.h>

#include <strings.h>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gfx/formats.h"

namespace gfxutil {

namespace {

// Windows-1252 0x80-0x9F; 0 marks the unassigned bytes.
constexpr uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Look-alikes for the faces games ask for by their Windows names, from the font packages
// the build installs. `bold` forces a heavy weight where the original is heavy by design.
struct Substitute {
    // Face name compared case-insensitively with the requested face.
    const char* face;
    // Family asked of fontconfig in the face's place.
    const char* family;
    bool bold;
};
// Each face appears once, so the first case-insensitive name match is the only one.
constexpr Substitute kSubstitutes[] = {
    {"Courier", "Liberation Mono", false},
    {"Courier New", "Liberation Mono", false},
    {"Verdana", "DejaVu Sans", false},
    {"Tahoma", "DejaVu Sans", false},
    {"Impact", "Liberation Sans Narrow", true},
    {"Arial", "Liberation Sans", false},
    {"Times New Roman", "Liberation Serif", false},
};

// Initialises fontconfig on first use; the function-local static is set once even with concurrent
// callers, and a failed start stays failed for the process.
bool FontconfigReady() {
    static bool ready = FcInit() == FcTrue;
    return ready;
}

// Fontconfig's answer: file path, family, face index within the file, and weight and slant on
// fontconfig's scales.
struct Match {
    std::string file, family;
    int index = 0, weight = 0, slant = 0;
};

// Builds a pattern with the requested family first and sans-serif after it, so an unknown family
// still matches something. Returns false only when the match has no file path. A missing family
// leaves out.family unchanged; a missing index, weight or slant becomes 0, regular or roman.
bool MatchPattern(const char* family, bool bold, bool italic, Match& out) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    if (family && *family) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Config and default substitution run before matching so the pattern carries every value the
    // match compares.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    // The match's strings are copied before it is destroyed, since the returned pointers belong to
    // that pattern.
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* file = nullptr;
    FcChar8* name = nullptr;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (ok) {
        out.file = reinterpret_cast<const char*>(file);
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
            out.family = reinterpret_cast<const char*>(name);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &out.index) != FcResultMatch) out.index = 0;
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &out.weight) != FcResultMatch) out.weight = FC_WEIGHT_REGULAR;
        if (FcPatternGetInteger(match, FC_SLANT, 0, &out.slant) != FcResultMatch) out.slant = FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return ok;
}

// Whether fontconfig answered with the family asked for, or one it treats as the same
// (a metric-compatible alias such as Liberation Mono for Courier counts).
bool Installed(const std::string& asked, const Match& m) {
    // Compares names case-insensitively. A face in the table also counts when the answer is its
    // substitute family; any other face counts only on an exact name match.
    if (strcasecmp(asked.c_str(), m.family.c_str()) == 0) return true;
    for (const Substitute& s : kSubstitutes)
        if (strcasecmp(asked.c_str(), s.face) == 0) return strcasecmp(m.family.c_str(), s.family) == 0;
    return false;
}

// Blends one channel with rounding: a=255 gives s, a=0 gives d, and s=255, d=0, a=128 gives
// (32640+127)/255 = 128.
inline uint32_t Mix(uint32_t s, uint32_t d, uint32_t a) { return (s * a + d * (255 - a) + 127) / 255; }

// Source-over with the text's alpha; the alpha channel itself blends the same way.
inline uint32_t Blend(uint32_t dst, uint32_t src, uint32_t a) {
    uint32_t r = Mix((src >> 16) & 0xFF, (dst >> 16) & 0xFF, a);
    uint32_t g = Mix((src >> 8) & 0xFF, (dst >> 8) & 0xFF, a);
    uint32_t b = Mix(src & 0xFF, dst & 0xFF, a);
    uint32_t al = Mix(a, dst >> 24, a);
    return (al << 24) | (r << 16) | (g << 8) | b;
}

// The characters a text shows once its mnemonic prefixes are taken out, and which of them
// a prefix marked for underlining.
struct ShownText {
    std::string bytes;
    std::vector<bool> marked;
};

// An '&' with a byte after it is dropped and that byte kept. The byte is marked unless it is a
// second '&', so "&&" shows one unmarked '&'. A trailing '&' stays as shown text. marked always
// has the same length as bytes.
ShownText TakeOutPrefixes(const uint8_t* text, int32_t length) {
    ShownText shown;
    shown.bytes.reserve(size_t(length));
    shown.marked.reserve(size_t(length));
    for (int32_t i = 0; i < length; ++i) {
        bool mark = false;
        if (text[i] == '&' && i + 1 < length) {
            ++i;
            mark = text[i] != '&';
        }
        shown.bytes.push_back(char(text[i]));
        shown.marked.push_back(mark);
    }
    return shown;
}

}  // namespace

// Bytes outside 0x80–0x9F, and unassigned bytes inside it, keep their own value as the code point.
uint32_t Cp1252ToUnicode(uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        uint16_t u = kCp1252High[byte - 0x80];
        return u ? u : byte;
    }
    return byte;
}

// Returns an empty choice when fontconfig cannot start or nothing matches. embolden and slant ask
// for synthetic bold or oblique only when bold or italic was wanted and the matched face lacks it.
FaceChoice ChooseFace(const std::string& name, bool bold, bool italic) {
    FaceChoice choice;
    if (!FontconfigReady()) return choice;
    Match m;
    if (!MatchPattern(name.c_str(), bold, italic, m)) return choice;
    if (!Installed(name, m)) {
        for (const Substitute& s : kSubstitutes) {
            if (strcasecmp(name.c_str(), s.face) != 0) continue;
            Match sub;
            // If the substitute does not match, the first match is kept, yet a heavy-by-design
            // substitute still turns bold on.
            if (MatchPattern(s.family, bold || s.bold, italic, sub)) m = sub;
            if (s.bold) bold = true;
            break;
        }
    }
    choice.file = m.file;
    choice.index = m.index;
    choice.family = m.family;
    // Synthetic bold only when the face is lighter than demibold.
    choice.embolden = bold && m.weight < FC_WEIGHT_DEMIBOLD;
    choice.slant = italic && m.slant == FC_SLANT_ROMAN;
    return choice;
}

Font* Font::Create(gfx::Device* device, const FontDesc& desc) {
    // Weights of 600 and above count as bold.
    bool bold = desc.weight >= 600;
    FaceChoice choice = ChooseFace(desc.face, bold, desc.italic);
    // Zero height picks the default size as a negative value. Clamping keeps the sign and limits
    // the magnitude to kMaxFontPixels.
    int32_t height = desc.height == 0 ? -kDefaultFontPixels : desc.height;
    height = std::clamp(height, -kMaxFontPixels, kMaxFontPixels);
    auto glyphs = GlyphCache::Open(choice.file, choice.index, height, choice.embolden, choice.slant);
    if (!glyphs) {
        // The chosen file would not open: any sans will do rather than no text at all.
        choice = ChooseFace("sans-serif", bold, desc.italic);
        glyphs = GlyphCache::Open(choice.file, choice.index, height, choice.embolden, choice.slant);
        if (!glyphs) return nullptr;
    }
    // The caller owns the returned font.
    Font* font = new Font();
    font->device_ = device;
    font->glyphs_ = std::move(glyphs);
    font->family_ = choice.family;
    return font;
}

// A null out is an invalid argument; a failed create reports failure and leaves *out null.
gfx::Result CreateFont(gfx::Device* device, const FontDesc& desc, Font** out) {
    if (!out) return gfx::kErrInvalidArg;
    *out = Font::Create(device, desc);
    return *out ? gfx::kOk : gfx::kErrFail;
}

// Sums glyph advances over [begin, end). With expansion a tab moves to the next multiple of eight
// average widths: with tab=56, x=50 goes to 56 and x=56 goes to 112. Without expansion a tab
// advances like a space.
int32_t Font::LineWidth(const uint8_t* text, int32_t begin, int32_t end, bool expandTabs) {
    int32_t x = 0;
    int32_t tab = 8 * glyphs_->AverageWidth();
    for (int32_t i = begin; i < end; ++i) {
        uint8_t c = text[i];
        if (c == '\t') {
            x = expandTabs ? (x / tab + 1) * tab : x + glyphs_->Get(' ').advance;
        } else {
            x += glyphs_->Get(c).advance;
        }
    }
    return x;
}

// Draws text[begin, end) with its top at y, clipped to clip. Bits and Pitch are written directly,
// so the target must already be locked. underlined is the index of one character to underline; an
// index outside the range draws none. The pen moves as in LineWidth, so drawn and measured widths
// agree.
void Font::DrawLine(gfx::Surface* target, const gfx::Rect& clip, const uint8_t* text, int32_t begin, int32_t end,
                    int32_t underlined, int32_t x, int32_t y, bool expandTabs, uint32_t argb) {
    const int32_t baseline = y + glyphs_->Ascent();
    const int32_t tab = 8 * glyphs_->AverageWidth();
    const uint32_t alpha = argb >> 24;
    const gfx::Format format = target->GetFormat();
    // Both 32-bit layouts are written as whole words; other formats round-trip through PixelToArgb
    // and PixelFromArgb.
    const bool direct = format == gfx::kFormatA8R8G8B8 || format == gfx::kFormatX8R8G8B8;
    const int bpp = gfx::BytesPerPixel(format);
    uint8_t* bits = target->Bits();
    const int32_t pitch = target->Pitch();
    // Covers (px, py) with the text colour at coverage `cover` (0..255).
    auto plot = [&](int32_t px, int32_t py, uint32_t cover) {
        // Coverage is scaled by the colour's alpha. A full result stores argb outright, alpha byte
        // included; zero leaves the pixel untouched.
        uint32_t a = (cover * alpha + 127) / 255;
        if (a == 0) return;
        uint8_t* row = bits + size_t(py) * pitch;
        if (direct) {
            uint32_t* p = reinterpret_cast<uint32_t*>(row) + px;
            *p = a == 255 ? argb : Blend(*p, argb, a);
        } else {
            uint8_t* p = row + size_t(px) * bpp;
            gfx::PixelFromArgb(format, Blend(gfx::PixelToArgb(format, p), argb, a), p);
        }
    };
    int32_t pen = 0;
    for (int32_t i = begin; i < end; ++i) {
        const int32_t penBefore = pen;
        uint8_t c = text[i];
        if (c == '\t') {
            pen = expandTabs ? (pen / tab + 1) * tab : pen + glyphs_->Get(' ').advance;
        } else {
            const Glyph& g = glyphs_->Get(c);
            int32_t gx = x + pen + g.left, gy = baseline - g.top;
            pen += g.advance;
            // Glyph box intersected with the clip; the x0 < x1 test skips glyphs with no visible
            // columns.
            int32_t x0 = std::max(gx, clip.left), x1 = std::min(gx + g.width, clip.right);
            int32_t y0 = std::max(gy, clip.top), y1 = std::min(gy + g.height, clip.bottom);
            for (int32_t py = y0; py < y1 && x0 < x1; ++py) {
                // Coverage rows are g.width bytes; the pointer starts at the first visible column
                // of row py - gy.
                const uint8_t* cov = g.coverage.data() + size_t(py - gy) * g.width + (x0 - gx);
                for (int32_t px = x0; px < x1; ++px, ++cov) plot(px, py, *cov);
            }
        }
        // The underline spans this character's advance, from penBefore to pen, at the font's
        // underline offset from the baseline.
        if (i == underlined) {
            const int32_t top = baseline + glyphs_->UnderlineOffset();
            int32_t x0 = std::max(x + penBefore, clip.left), x1 = std::min(x + pen, clip.right);
            int32_t y0 = std::max(top, clip.top), y1 = std::min(top + glyphs_->UnderlineThickness(), clip.bottom);
            for (int32_t py = y0; py < y1; ++py)
                for (int32_t px = x0; px < x1; ++px) plot(px, py, 255);
        }
    }
}

// Returns lineCount times the line height, also when nothing is drawn; returns 0 for null
// arguments or empty text. A negative count measures up to the terminating zero. Calc-rect mode
// sets rect's right and bottom from the widest line and the height, and draws nothing.
int32_t Font::DrawText(const char* text, int32_t count, gfx::Rect* rect, uint32_t format, uint32_t argb) {
    if (!text || !rect) return 0;
    int32_t length = count < 0 ? int32_t(std::strlen(text)) : count;
    if (length == 0) return 0;
    const bool expandTabs = (format & kTextExpandTabs) != 0;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    ShownText shown;  // left empty for a text without prefixes
    // Prefixes are taken out only when an '&' is present and the no-prefix flag is clear. From
    // here on bytes and length refer to the shown text, and marked shares its indices.
    if (!(format & kTextNoPrefix) && std::memchr(text, '&', size_t(length))) {
        shown = TakeOutPrefixes(bytes, length);
        length = int32_t(shown.bytes.size());
        bytes = reinterpret_cast<const uint8_t*>(shown.bytes.data());
    }

    // Lines end at CR, LF or CR LF.
    Line lines[64];
    std::vector<Line> many;
    int32_t lineCount = 0;
    // Up to 64 lines stay in the fixed array. The 65th copies those into many and every later line
    // is appended there, so all points to whichever holds the complete list.
    auto add = [&](int32_t b, int32_t e) {
        if (lineCount < 64)
            lines[lineCount] = {b, e};
        else {
            if (many.empty()) many.assign(lines, lines + 64);
            many.push_back({b, e});
        }
        ++lineCount;
    };
    int32_t start = 0;
    for (int32_t i = 0; i < length; ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            add(start, i);
            // CR LF counts as one break: "a\r\nb" gives lines "a" and "b". A trailing break adds
            // no empty line, but "\n\n" gives two empty ones.
            if (bytes[i] == '\r' && i + 1 < length && bytes[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < length) add(start, length);
    const Line* all = many.empty() ? lines : many.data();
    const int32_t lineHeight = glyphs_->LineHeight();
    const int32_t height = lineCount * lineHeight;

    if (format & kTextCalcRect) {
        int32_t width = 0;
        for (int32_t l = 0; l < lineCount; ++l)
            width = std::max(width, LineWidth(bytes, all[l].begin, all[l].end, expandTabs));
        rect->right = rect->left + width;
        rect->bottom = rect->top + height;
        return height;
    }

    if (!device_) return height;
    gfx::Surface* target = nullptr;
    // Without a device or a render target, only the height is returned.
    if (gfx::Failed(device_->GetRenderTarget(0, &target)) || !target) return height;
    gfx::Viewport vp{};
    device_->GetViewport(&vp);
    // The clip starts as the viewport limited to the target's size; unless no-clip is set it is
    // narrowed to rect.
    gfx::Rect clip{int32_t(vp.x), int32_t(vp.y), int32_t(vp.x + vp.width), int32_t(vp.y + vp.height)};
    clip.right = std::min(clip.right, int32_t(target->Width()));
    clip.bottom = std::min(clip.bottom, int32_t(target->Height()));
    if (!(format & kTextNoClip)) {
        clip.left = std::max(clip.left, rect->left);
        clip.top = std::max(clip.top, rect->top);
        clip.right = std::min(clip.right, rect->right);
        clip.bottom = std::min(clip.bottom, rect->bottom);
    }
    gfx::LockedRect locked{};
    // The whole surface is locked once for all lines. Nothing is drawn when the clip is empty or
    // the lock fails, but the target is released either way.
    if (clip.left < clip.right && clip.top < clip.bottom && gfx::Succeeded(target->LockRect(&locked, nullptr, 0))) {
        for (int32_t l = 0; l < lineCount; ++l) {
            const Line& line = all[l];
            int32_t underlined = -1;
            if (!shown.marked.empty()) {
                // The first marked character inside the line gets the underline; later marks on
                // the same line are not underlined.
                auto first = std::find(shown.marked.begin() + line.begin, shown.marked.begin() + line.end, true);
                if (first != shown.marked.begin() + line.end) underlined = int32_t(first - shown.marked.begin());
            }
            // Lines stack downward from rect's top at lineHeight spacing, each starting at rect's
            // left.
            DrawLine(target, clip, bytes, line.begin, line.end, underlined, rect->left, rect->top + l * lineHeight,
                     expandTabs, argb);
        }
        target->UnlockRect();
    }
    target->Release();
    return height;
}

}  // namespace gfxutil
