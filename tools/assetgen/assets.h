// Shared pieces of the asset generator: pictures in memory, encoders, the list of
// files made, and a small deterministic random generator.
#pragma once
#include <cairo.h>
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

using Bytes = std::vector<std::uint8_t>;

// Straight (not premultiplied) RGBA, row-major, 4 bytes per pixel.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// How kxpack should store a file.
enum class Method { Plain, Lzrw3a, Gzip };

struct OutFile {
    std::string name;
    Method method;
    Bytes bytes;
};

// A picture kept for the contact sheet: the whole picture and its frame grid
// (frameCount 0 for a single picture).
struct Review {
    std::string name;
    Picture picture;
    int frameWidth = 0, frameHeight = 0, frameCount = 0;
};

struct Output {
    std::vector<OutFile> files;
    std::vector<Review> reviews;
    void add(std::string name, Method m, Bytes b) { files.push_back({std::move(name), m, std::move(b)}); }
};

// Small PRNG (xorshift64*), seeded explicitly so every build draws the same numbers.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    std::uint32_t next() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return static_cast<std::uint32_t>((s_ * 2685821657736338717ull) >> 32);
    }
    double uniform() { return next() / 4294967296.0; }  // [0,1)
    double range(double a, double b) { return a + (b - a) * uniform(); }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint64_t s_;
};

// --- drawing surfaces -------------------------------------------------------------
// A cairo ARGB32 surface with its context; convert with toPicture when done.
struct Canvas {
    Canvas(int w, int h);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    cairo_surface_t* surface;
    cairo_t* cr;
    int width, height;
    Picture toPicture();
};

// A sheet of frames: `draw` is called once per frame with the context translated
// to the cell's top-left corner and clipped to it. Cells are taken row by row.
template <class F>
Picture drawSheet(int frameW, int frameH, int columns, int count, F draw) {
    int rows = (count + columns - 1) / columns;
    Canvas c(frameW * columns, frameH * rows);
    for (int i = 0; i < count; ++i) {
        cairo_save(c.cr);
        cairo_translate(c.cr, frameW * (i % columns), frameH * (i / columns));
        cairo_rectangle(c.cr, 0, 0, frameW, frameH);
        cairo_clip(c.cr);
        draw(c.cr, i);
        cairo_restore(c.cr);
    }
    return c.toPicture();
}

// Colour helpers for cairo.
void setRgb(cairo_t* cr, std::uint32_t rgb, double alpha = 1.0);
cairo_pattern_t* radial(double cx, double cy, double r, std::uint32_t inner, double innerA, std::uint32_t outer,
                        double outerA);
// Text in DejaVu Sans (bold when asked), centred on (x, y) horizontally; y is the baseline.
void textCentered(cairo_t* cr, const char* text, double x, double y, double size, bool bold = true);
double textWidth(cairo_t* cr, const char* text, double size, bool bold = true);
// Text with a soft coloured glow behind it, centred.
void glowText(cairo_t* cr, const char* text, double x, double y, double size, std::uint32_t fill, std::uint32_t glow,
              bool bold = true);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

// --- encoders ---------------------------------------------------------------------
Bytes encodePng(const Picture& p, bool alpha);
Bytes encodeJpeg(const Picture& p, int quality);
Bytes encodeDds(const Picture& p);  // uncompressed A8R8G8B8 with alpha
Bytes encodeWav16(const std::vector<float>& samples, int rate, int channels);
Bytes encodeImaAdpcmWav(const std::vector<float>& samples, int rate);
Bytes encodeMp3(const std::vector<float>& left, const std::vector<float>& right, int rate);

// --- asset families ---------------------------------------------------------------
void makeBackgrounds(Output& out);
void makeScreens(Output& out);  // intro picture, instructions, credits, high scores, outro
void makeMenu(Output& out);
void makePlayerSprites(Output& out);
void makeEnemySprites(Output& out);
void makeMothership(Output& out);
void makeEffects(Output& out);  // shots and explosion particles
void makeSounds(Output& out);
void makeMusic(Output& out);
void makeVideo(Output& out);

// The program's icon, size by size pixels.
Picture drawGameIcon(int size);

// Shared art so the intro video, title picture and menus match.
// glow scales the halos and crosses of the bright stars (1 for title pictures).
void drawStarfield(cairo_t* cr, int w, int h, std::uint64_t seed, int count, bool wrapY, double glow = 1.0);
void drawTitleLogo(cairo_t* cr, double cx, double cy, double size, double alpha);
void drawCannon(cairo_t* cr, double cx, double cy, double scale, int variant);
void drawEnemyIcon(cairo_t* cr, int type, double cx, double cy, double scale);  // type 0-2
void drawMothershipIcon(cairo_t* cr, double cx, double cy, double scale);
// A space backdrop without the wrap: nebula tint, stars and a planet horizon.
void drawSpaceScene(cairo_t* cr, int w, int h, std::uint64_t seed, bool horizon);

// The palette every asset draws from.
namespace pal {
constexpr std::uint32_t SpaceDeep = 0x05071a;
constexpr std::uint32_t SpaceBlue = 0x0d1640;
constexpr std::uint32_t Nebula = 0x4a1a7a;
constexpr std::uint32_t Teal = 0x0f5c6e;
constexpr std::uint32_t Cyan = 0x35e8ff;
constexpr std::uint32_t Steel = 0x8aa4c8;
constexpr std::uint32_t SteelDark = 0x33415e;
constexpr std::uint32_t White = 0xffffff;
constexpr std::uint32_t Gold = 0xffcc33;
constexpr std::uint32_t Orange = 0xff7a1a;
constexpr std::uint32_t Red = 0xe8283c;
constexpr std::uint32_t Lime = 0x8cff3a;
constexpr std::uint32_t Magenta = 0xff3fb0;
constexpr std::uint32_t Amber = 0xffa41c;
}  // namespace pal

}  // namespace assetgen
