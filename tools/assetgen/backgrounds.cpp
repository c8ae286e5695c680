// The three scrolling space backgrounds. They scroll down and wrap, so everything
// in them repeats with the picture's height: the nebula noise is periodic in y and
// stars near the lower edge are drawn again above the top.
#include <algorithm>
#include <cmath>

#include "assets.h"
#include "noise.h"

namespace assetgen {

namespace {

constexpr int W = 800, H = 600;

struct Scheme {
    std::uint64_t seed;
    double a[3], b[3];  // the two nebula colours
    double base[3];     // the deep-space colour
    int stars;
};

void fillNebula(Canvas& c, const Scheme& s) {
    Rng rng(s.seed);
    PeriodicNoise n1(s.seed, 4), n2(s.seed + 17, 3), dust(s.seed + 99, 5);
    cairo_surface_flush(c.surface);
    unsigned char* data = cairo_image_surface_get_data(c.surface);
    int stride = cairo_image_surface_get_stride(c.surface);
    for (int y = 0; y < H; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(y) * stride);
        double v = static_cast<double>(y) / H;
        for (int x = 0; x < W; ++x) {
            double u = static_cast<double>(x) / H;  // same scale on both axes
            double d1 = n1.fbm(u, v, 5);
            double d2 = n2.fbm(u + 3.1, v, 5);
            double lane = dust.fbm(u + 7.7, v, 4);
            double m1 = std::pow(std::max(0.0, d1 - 0.38) / 0.62, 1.6) * 1.5;
            double m2 = std::pow(std::max(0.0, d2 - 0.45) / 0.55, 1.8) * 1.4;
            double shade = 1 - 0.7 * std::max(0.0, lane - 0.55) / 0.45;  // dark dust lanes
            std::uint32_t px = 0xff000000u;
            double dither = (rng.uniform() - 0.5) / 255.0;  // breaks up banding in the dark gradients
            for (int ch = 0; ch < 3; ++ch) {
                double val = s.base[ch] + 0.8 * (s.a[ch] * m1 + s.b[ch] * m2) * shade + dither;
                int iv = static_cast<int>(std::lround(std::clamp(val, 0.0, 1.0) * 255));
                px |= static_cast<std::uint32_t>(iv) << (16 - 8 * ch);
            }
            row[x] = px;
        }
    }
    cairo_surface_mark_dirty(c.surface);
}

Picture makeBackground(const Scheme& s, int index) {
    Canvas c(W, H);
    fillNebula(c, s);
    // Quieter stars than on the title screens: in play they must not be taken for shots.
    drawStarfield(c.cr, W, H, s.seed * 31 + 5, s.stars, true, 0.35);
    if (index == 1) {
        // A distant ringed planet, kept well inside the picture so the wrap stays clean.
        double px = 610, py = 210, r = 46;
        cairo_pattern_t* g = radial(px - 16, py - 18, r * 1.3, 0x9ad8c8, 1.0, 0x0c2a34, 1.0);
        cairo_set_source(c.cr, g);
        cairo_arc(c.cr, px, py, r, 0, 2 * M_PI);
        cairo_fill(c.cr);
        cairo_pattern_destroy(g);
        cairo_save(c.cr);
        cairo_translate(c.cr, px, py);
        cairo_rotate(c.cr, -0.35);
        cairo_scale(c.cr, 1, 0.28);
        setRgb(c.cr, 0xc8f0e0, 0.55);
        cairo_set_line_width(c.cr, 7);
        cairo_arc(c.cr, 0, 0, r * 1.7, 0, M_PI);  // front half of the ring
        cairo_stroke(c.cr);
        cairo_restore(c.cr);
    } else if (index == 2) {
        // A small spiral galaxy.
        cairo_save(c.cr);
        cairo_translate(c.cr, 190, 380);
        cairo_rotate(c.cr, 0.5);
        cairo_scale(c.cr, 1, 0.45);
        Rng rng(4242);
        for (int i = 0; i < 900; ++i) {
            double arm = (i % 2) * M_PI, t = rng.uniform();
            double a = arm + t * 3.5 + rng.range(-0.25, 0.25), r = 6 + t * 60;
            setRgb(c.cr, t < 0.3 ? 0xfff0d0 : 0xa0c0ff, 0.25 + 0.3 * (1 - t));
            cairo_arc(c.cr, r * std::cos(a), r * std::sin(a), 0.9, 0, 2 * M_PI);
            cairo_fill(c.cr);
        }
        cairo_pattern_t* g = radial(0, 0, 18, 0xfff4d8, 0.9, 0xffc080, 0.0);
        cairo_set_source(c.cr, g);
        cairo_arc(c.cr, 0, 0, 18, 0, 2 * M_PI);
        cairo_fill(c.cr);
        cairo_pattern_destroy(g);
        cairo_restore(c.cr);
    }
    return c.toPicture();
}

}  // namespace

void makeBackgrounds(Output& out) {
    const Scheme schemes[3] = {
        {11, {0.36, 0.10, 0.55}, {0.05, 0.30, 0.45}, {0.015, 0.02, 0.07}, 300},  // violet and blue
        {23, {0.05, 0.40, 0.38}, {0.30, 0.42, 0.10}, {0.01, 0.03, 0.05}, 280},   // teal and green
        {37, {0.55, 0.16, 0.06}, {0.45, 0.05, 0.30}, {0.04, 0.01, 0.03}, 300},   // ember and rose
    };
    const char* names[3] = {"ZV_Background0.jpg", "zv_background1.jpg", "zv_background2.jpg"};
    for (int i = 0; i < 3; ++i) {
        Picture p = makeBackground(schemes[i], i);
        out.add(names[i], Method::Plain, encodeJpeg(p, 92));
        out.reviews.push_back({names[i], p, 0, 0, 0});
    }
}

}  // namespace assetgen
