// The enemy sheet: three enemy kinds, each with two marching frames, eight flight
// directions and a nine-frame explosion. Every enemy is drawn with its nose up in
// its own coordinates and turned to face where it goes.
#include <cmath>

#include "assets.h"

namespace assetgen {

namespace {

constexpr int FrameW = 32, FrameH = 34;

// Skitter: a green armoured bug with mandibles and three pairs of legs.
void drawSkitter(cairo_t* cr, double phase) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Legs swing with the phase.
    setRgb(cr, 0x1f5a12);
    cairo_set_line_width(cr, 2.2);
    for (int side = -1; side <= 1; side += 2)
        for (int k = 0; k < 3; ++k) {
            double y = -3 + k * 5;
            double swing = (k % 2 == 0 ? 1 : -1) * (phase * 2 - 1) * 3;
            cairo_move_to(cr, side * 5, y);
            cairo_line_to(cr, side * 11, y - 2 + swing);
            cairo_line_to(cr, side * 13, y + 3 + swing);
            cairo_stroke(cr);
        }
    // Abdomen.
    cairo_pattern_t* g = radial(-2, 4, 10, 0xc8ff7a, 1.0, 0x2c7a14, 1.0);
    cairo_set_source(cr, g);
    cairo_save(cr);
    cairo_translate(cr, 0, 5);
    cairo_scale(cr, 0.85, 1.0);
    cairo_arc(cr, 0, 0, 8, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_fill_preserve(cr);
    setRgb(cr, 0x0b2a06);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_pattern_destroy(g);
    // Armour bands.
    setRgb(cr, 0x2c7a14, 0.9);
    cairo_set_line_width(cr, 1.2);
    for (int k = 0; k < 3; ++k) {
        cairo_move_to(cr, -5.5, 3 + k * 3.2);
        cairo_curve_to(cr, -2, 4.5 + k * 3.2, 2, 4.5 + k * 3.2, 5.5, 3 + k * 3.2);
        cairo_stroke(cr);
    }
    // Head with mandibles at the nose.
    setRgb(cr, 0x0b2a06);
    cairo_set_line_width(cr, 2);
    double open = 1.5 + phase * 1.5;
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, side * 2.5, -8);
        cairo_curve_to(cr, side * (4 + open), -11, side * (3 + open), -14, side * 0.8, -15);
        cairo_stroke(cr);
    }
    g = radial(-1, -8, 6, 0xe6ff9a, 1.0, 0x3f9a1c, 1.0);
    cairo_set_source(cr, g);
    cairo_arc(cr, 0, -6.5, 5, 0, 2 * M_PI);
    cairo_fill_preserve(cr);
    setRgb(cr, 0x0b2a06);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_pattern_destroy(g);
    // Red eyes.
    setRgb(cr, 0xff2a2a);
    cairo_arc(cr, -2.2, -8, 1.3, 0, 2 * M_PI);
    cairo_arc(cr, 2.2, -8, 1.3, 0, 2 * M_PI);
    cairo_fill(cr);
}

// Manta: a magenta delta-wing flyer with a glowing eye slit; its wings beat.
void drawManta(cairo_t* cr, double phase) {
    double span = 13.5 - phase * 3;  // wings fold in on the down-beat
    double tipY = 5 + phase * 3;
    cairo_pattern_t* g = cairo_pattern_create_linear(0, -14, 0, 10);
    cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.7, 0.9);
    cairo_pattern_add_color_stop_rgb(g, 0.5, 1.0, 0.25, 0.69);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.45, 0.05, 0.3);
    cairo_set_source(cr, g);
    cairo_move_to(cr, 0, -14);
    cairo_curve_to(cr, 4, -6, span - 2, 0, span, tipY);
    cairo_line_to(cr, span - 4, tipY + 1);
    cairo_curve_to(cr, 5, 6, 3, 9, 0, 8);
    cairo_curve_to(cr, -3, 9, -5, 6, -(span - 4), tipY + 1);
    cairo_line_to(cr, -span, tipY);
    cairo_curve_to(cr, -(span - 2), 0, -4, -6, 0, -14);
    cairo_close_path(cr);
    cairo_fill_preserve(cr);
    setRgb(cr, 0x3a0422);
    cairo_set_line_width(cr, 1.1);
    cairo_stroke(cr);
    cairo_pattern_destroy(g);
    // Tail fins.
    setRgb(cr, 0x8a1058);
    cairo_move_to(cr, -2.5, 7);
    cairo_line_to(cr, 0, 14);
    cairo_line_to(cr, 2.5, 7);
    cairo_close_path(cr);
    cairo_fill(cr);
    // Wing veins.
    setRgb(cr, 0xffd0ea, 0.7);
    cairo_set_line_width(cr, 0.8);
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, side * 2, -4);
        cairo_line_to(cr, side * (span - 2), tipY - 0.5);
        cairo_stroke(cr);
    }
    // Glowing eye slit near the nose.
    cairo_pattern_t* e = radial(0, -6, 5, 0xffffff, 1.0, 0x35e8ff, 0.0);
    cairo_set_source(cr, e);
    cairo_arc(cr, 0, -6, 5, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(e);
    setRgb(cr, 0x35e8ff);
    cairo_save(cr);
    cairo_translate(cr, 0, -6);
    cairo_scale(cr, 2.6, 1.1);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_fill(cr);
}

// Cyclops: an amber spiked orb with one big eye looking the way it flies.
void drawCyclops(cairo_t* cr, double phase) {
    // Spikes turn a little with the phase.
    setRgb(cr, 0x7a3a06);
    for (int k = 0; k < 8; ++k) {
        double a = k * M_PI / 4 + phase * M_PI / 8 + M_PI / 8;
        double ca = std::cos(a), sa = std::sin(a);
        cairo_move_to(cr, 8 * ca - 2.6 * sa, 8 * sa + 2.6 * ca);
        cairo_line_to(cr, 13.5 * ca, 13.5 * sa);
        cairo_line_to(cr, 8 * ca + 2.6 * sa, 8 * sa - 2.6 * ca);
        cairo_close_path(cr);
    }
    cairo_fill(cr);
    // Thruster glow behind (opposite the nose).
    cairo_pattern_t* t = radial(0, 11, 6 + phase * 2, 0xffffa0, 0.9, 0xff5000, 0.0);
    cairo_set_source(cr, t);
    cairo_arc(cr, 0, 11, 6 + phase * 2, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(t);
    // Body.
    cairo_pattern_t* g = radial(-3, -3, 12, 0xffe08a, 1.0, 0xb55a08, 1.0);
    cairo_set_source(cr, g);
    cairo_arc(cr, 0, 0, 9.5, 0, 2 * M_PI);
    cairo_fill_preserve(cr);
    setRgb(cr, 0x3a1a02);
    cairo_set_line_width(cr, 1.1);
    cairo_stroke(cr);
    cairo_pattern_destroy(g);
    // Eye toward the nose.
    setRgb(cr, 0xffffff);
    cairo_arc(cr, 0, -3, 5, 0, 2 * M_PI);
    cairo_fill_preserve(cr);
    setRgb(cr, 0x3a1a02);
    cairo_set_line_width(cr, 0.9);
    cairo_stroke(cr);
    setRgb(cr, 0xd0101e);
    cairo_arc(cr, 0, -4.6, 2.7, 0, 2 * M_PI);
    cairo_fill(cr);
    setRgb(cr, 0x000000);
    cairo_arc(cr, 0, -5.2, 1.3, 0, 2 * M_PI);
    cairo_fill(cr);
    setRgb(cr, 0xffffff, 0.9);
    cairo_arc(cr, -1, -6, 0.7, 0, 2 * M_PI);
    cairo_fill(cr);
}

void drawEnemy(cairo_t* cr, int type, double headingDeg, double phase) {
    cairo_save(cr);
    cairo_translate(cr, FrameW / 2.0, FrameH / 2.0);
    cairo_rotate(cr, headingDeg * M_PI / 180.0);
    if (type == 0)
        drawSkitter(cr, phase);
    else if (type == 1)
        drawManta(cr, phase);
    else
        drawCyclops(cr, phase);
    cairo_restore(cr);
}

// Explosion step k (0 to 8): a flash, then a fireball and sparks in the enemy's
// colour that spread to the frame's edge and fade.
void drawExplosion(cairo_t* cr, int type, int k) {
    static const std::uint32_t colour[] = {pal::Lime, pal::Magenta, pal::Amber};
    double t = k / 8.0;
    double cx = FrameW / 2.0, cy = FrameH / 2.0;
    if (k == 0) {
        drawEnemy(cr, type, 0, 0);
        cairo_pattern_t* f = radial(cx, cy, 14, 0xffffff, 0.95, 0xffffff, 0.2);
        cairo_set_source(cr, f);
        cairo_arc(cr, cx, cy, 14, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(f);
        return;
    }
    double fade = 1 - 0.8 * std::pow(t, 1.5);  // the last step still shows thin smoke
    // A quick shock ring in the first steps only.
    if (k <= 3) {
        setRgb(cr, colour[type], 0.6 * (1 - k / 4.0));
        cairo_set_line_width(cr, 1.2);
        cairo_arc(cr, cx, cy, 4 + 4 * k, 0, 2 * M_PI);
        cairo_stroke(cr);
    }
    // Billowing fireball: puffs that drift outward, white-hot at first, cooling
    // through orange to grey smoke.
    auto mix = [](double a, double b, double t) { return a + (b - a) * t; };
    double heat = std::min(1.0, t * 1.3);
    Rng puffs(55 + type);
    for (int p = 0; p < 7; ++p) {
        double a = p * 2 * M_PI / 6 + puffs.range(-0.4, 0.4);
        double d = p == 0 ? 0 : 3 + 8 * std::sqrt(t);
        double x = cx + std::cos(a) * d, y = cy + std::sin(a) * d;
        double r = (p == 0 ? 6 : 4) + 4 * std::sqrt(t);
        cairo_pattern_t* g = cairo_pattern_create_radial(x, y, 0, x, y, r);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, mix(0.97, 0.45, heat), mix(0.75, 0.3, heat), fade);
        cairo_pattern_add_color_stop_rgba(g, 0.5, mix(1, 0.42, heat), mix(0.55, 0.36, heat), mix(0.1, 0.36, heat),
                                          0.8 * fade);
        cairo_pattern_add_color_stop_rgba(g, 1, mix(0.9, 0.3, heat), mix(0.15, 0.28, heat), mix(0.05, 0.3, heat), 0);
        cairo_set_source(cr, g);
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
    // Debris shards in the enemy's colour fly outward and tumble.
    Rng rng(101 + type);
    for (int s = 0; s < 9; ++s) {
        double a = s * 2 * M_PI / 9 + rng.range(-0.3, 0.3);
        double speed = rng.range(0.7, 1.0);
        double d = 3 + 12 * speed * t;
        double x = cx + std::cos(a) * d, y = cy + std::sin(a) * d;
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, a + t * 6 * (s % 2 ? 1 : -1));
        setRgb(cr, s % 3 == 0 ? 0xffffff : colour[type], fade);
        cairo_move_to(cr, -2.2, -1);
        cairo_line_to(cr, 2.2, 0);
        cairo_line_to(cr, -1.2, 1.4);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_restore(cr);
    }
}

}  // namespace

void drawEnemyIcon(cairo_t* cr, int type, double cx, double cy, double scale) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -FrameW / 2.0, -FrameH / 2.0);
    drawEnemy(cr, type, 0, 0);
    cairo_restore(cr);
}

void makeEnemySprites(Output& out) {
    // 9 columns: row t is enemy t's 9 frames, row 3 + t its explosion.
    Picture sheet = drawSheet(FrameW, FrameH, 9, 54, [](cairo_t* cr, int i) {
        if (i < 27) {
            // Frame b+1 is both the second marching pose and "flying up", so the
            // formation marches nose up and the two poses differ only in the phase.
            int type = i / 9, f = i % 9;
            if (f <= 1)
                drawEnemy(cr, type, 0, f);
            else
                drawEnemy(cr, type, (f - 1) * 45.0, f % 2);
        } else {
            drawExplosion(cr, (i - 27) / 9, (i - 27) % 9);
        }
    });
    out.add("ZV_sprites2.png", Method::Plain, encodePng(sheet, true));
    out.reviews.push_back({"ZV_sprites2.png", sheet, FrameW, FrameH, 54});
}

}  // namespace assetgen
