// The mothership sheets, ordinary and festive: 40 frames of 32 by 32 in rows of 8.
// Frames 0-3 cruise left, 4-7 stop left, 8-11 cruise right, 12-15 stop right,
// 16-23 break up, 24-31 tumble right (clockwise), 32-39 tumble left.
#include <cmath>

#include "assets.h"

namespace assetgen {

namespace {

constexpr int Frame = 32;

struct Style {
    bool festive;
    std::uint32_t hullTop, hullBottom, rim, lightA, lightB;
};

const Style Normal{false, 0xe4ecf8, 0x4a5878, 0x8aa4c8, pal::Red, pal::Gold};
const Style Noel{true, 0xff6a6a, 0x7a0c14, 0xffffff, 0x30d040, pal::Gold};

// The saucer centred at (0, 0), about 30 wide. dir is -1 moving left, +1 right;
// step (0-3) moves the rim lights along the way it travels.
void drawSaucer(cairo_t* cr, const Style& s, int dir, int step, double damage) {
    // Thruster glow at the rear.
    cairo_pattern_t* t = radial(-dir * 14, 2, 5, 0xfff0a0, 0.9, pal::Orange, 0.0);
    cairo_set_source(cr, t);
    cairo_arc(cr, -dir * 14, 2, 5, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(t);
    // Dome with its pilot.
    cairo_pattern_t* d = radial(-2, -7, 8, 0xe0ffff, 0.95, 0x2a8aa8, 0.85);
    cairo_set_source(cr, d);
    cairo_arc(cr, 0, -2, 7.5, M_PI, 2 * M_PI);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(d);
    setRgb(cr, 0x3cc83c);
    cairo_arc(cr, dir * 1.5, -4.5, 2.6, 0, 2 * M_PI);
    cairo_fill(cr);
    setRgb(cr, 0x000000);
    cairo_arc(cr, dir * 2.6, -5, 0.8, 0, 2 * M_PI);
    cairo_fill(cr);
    if (s.festive) {  // a red hat with a white bobble
        setRgb(cr, 0xe0202a);
        cairo_move_to(cr, -5, -6.5);
        cairo_curve_to(cr, -3, -12, 2, -14, dir * 8, -11);
        cairo_line_to(cr, 5, -6.5);
        cairo_close_path(cr);
        cairo_fill(cr);
        setRgb(cr, 0xffffff);
        cairo_rectangle(cr, -6, -7.5, 12, 2.2);
        cairo_fill(cr);
        cairo_arc(cr, dir * 8, -11, 1.8, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    // Hull disc.
    cairo_pattern_t* h = cairo_pattern_create_linear(0, -4, 0, 6);
    auto stop = [&](cairo_pattern_t* p, double at, std::uint32_t c) {
        cairo_pattern_add_color_stop_rgb(p, at, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0);
    };
    stop(h, 0, s.hullTop);
    stop(h, 1, s.hullBottom);
    cairo_set_source(cr, h);
    cairo_save(cr);
    cairo_scale(cr, 15, 5);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_fill_preserve(cr);
    setRgb(cr, 0x101426);
    cairo_set_line_width(cr, 0.9);
    cairo_stroke(cr);
    cairo_pattern_destroy(h);
    // Rim band.
    setRgb(cr, s.rim, 0.9);
    cairo_save(cr);
    cairo_scale(cr, 14, 2.2);
    cairo_arc(cr, 0, 0.4, 1, 0, M_PI);
    cairo_restore(cr);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    // Chasing lights along the rim: each light's brightness runs through four steps,
    // a quarter cycle behind its neighbour, so the glow travels the way the ship flies.
    for (int k = 0; k < 6; ++k) {
        double x = -11.5 + k * 4.6;
        double level = 0.5 + 0.5 * std::cos((k - dir * step) * M_PI / 2);
        std::uint32_t c = k % 2 ? s.lightB : s.lightA;
        cairo_pattern_t* g = radial(x, 1.5, 2.8, 0xffffff, 0.25 + 0.75 * level, c, 0.0);
        cairo_set_source(cr, g);
        cairo_arc(cr, x, 1.5, 2.8, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        setRgb(cr, c, 0.5 + 0.5 * level);
        cairo_arc(cr, x, 1.5, 1.1, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    if (damage > 0) {  // cracks and scorch while it breaks up
        setRgb(cr, 0x140c08, damage);
        cairo_set_line_width(cr, 1.2);
        cairo_move_to(cr, -6, -2);
        cairo_line_to(cr, -2, 1);
        cairo_line_to(cr, -4, 4);
        cairo_move_to(cr, 5, -3);
        cairo_line_to(cr, 8, 2);
        cairo_stroke(cr);
    }
}

// A comic exhaust puff that swells behind the stopped ship.
void drawPuff(cairo_t* cr, int dir, int step) {
    double t = (step + 1) / 4.0;
    double cx = -dir * (10 + 5 * t), r = 2 + 5 * t;
    double a = step < 3 ? 0.9 : 0.5;
    static const double off[][2] = {{0, 0}, {-0.7, -0.5}, {0.5, -0.8}, {0.7, 0.5}, {-0.5, 0.7}};
    for (auto& o : off) {
        double x = cx + o[0] * r, y = 3 + o[1] * r;
        cairo_pattern_t* g = radial(x, y, r * 0.8, 0xd8e89a, a, 0x6a7a30, 0.0);
        cairo_set_source(cr, g);
        cairo_arc(cr, x, y, r * 0.8, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
}

void drawBreakUp(cairo_t* cr, const Style& s, int step) {
    double t = step / 7.0;
    if (step < 4) {
        cairo_save(cr);
        cairo_translate(cr, (step % 2 ? 1 : -1) * 0.8, 0);  // shaking
        drawSaucer(cr, s, 1, step, 0.4 + 0.2 * step);
        cairo_restore(cr);
    } else {
        // The two halves fly apart and spin.
        for (int side = -1; side <= 1; side += 2) {
            cairo_save(cr);
            cairo_translate(cr, side * (t - 0.4) * 16, (t - 0.4) * 10);
            cairo_rotate(cr, side * (t - 0.4) * 2.5);
            cairo_rectangle(cr, side < 0 ? -16 : 0, -16, 16, 32);
            cairo_clip(cr);
            cairo_push_group(cr);
            drawSaucer(cr, s, 1, 0, 1);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, 1.2 - t);
            cairo_restore(cr);
        }
    }
    // The blast grows through the break-up and fades at its end.
    double r = 3 + 13 * t;
    double a = step < 6 ? 0.95 : 0.95 - (step - 5) * 0.35;
    cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, r);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 0.9, a);
    cairo_pattern_add_color_stop_rgba(g, 0.4, 1, 0.75, 0.2, a * 0.9);
    cairo_pattern_add_color_stop_rgba(g, 0.8, 0.9, 0.25, 0.1, a * 0.5);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.3, 0.1, 0.1, 0);
    cairo_set_source(cr, g);
    cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    Rng rng(311);
    for (int k = 0; k < 10; ++k) {
        double ang = rng.range(0, 2 * M_PI), sp = rng.range(0.6, 1.0);
        double d = 2 + 14 * sp * t;
        setRgb(cr, k % 2 ? s.rim : pal::Gold, 1 - 0.7 * t);
        cairo_arc(cr, std::cos(ang) * d, std::sin(ang) * d * 0.8, 1.1, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

Picture drawMothershipSheet(const Style& s) {
    return drawSheet(Frame, Frame, 8, 40, [&](cairo_t* cr, int i) {
        cairo_translate(cr, Frame / 2.0, Frame / 2.0 + 2);
        int row = i / 8, step = i % 8;
        switch (row) {
        case 0:
        case 1: {
            int dir = row == 0 ? -1 : 1;
            if (step < 4) {
                drawSaucer(cr, s, dir, step, 0);
            } else {
                // Stopping: a jolt backwards, then the puff.
                cairo_save(cr);
                cairo_translate(cr, -dir * (step == 4 ? 1.5 : 0.5), step == 5 ? -1 : 0);
                cairo_rotate(cr, -dir * 0.12 * (step == 5 ? 1 : 0.4));
                drawSaucer(cr, s, dir, 0, 0);
                cairo_restore(cr);
                drawPuff(cr, dir, step - 4);
            }
            break;
        }
        case 2: drawBreakUp(cr, s, step); break;
        default: {
            int dir = row == 3 ? 1 : -1;                      // row 3 tumbles right (clockwise), row 4 left
            cairo_rotate(cr, dir * (step + 0.5) * M_PI / 4);  // already tipping on the first step
            drawSaucer(cr, s, dir, step % 4, 0);
        }
        }
    });
}

}  // namespace

void drawMothershipIcon(cairo_t* cr, double cx, double cy, double scale) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, scale, scale);
    drawSaucer(cr, Normal, 1, 0, 0);
    cairo_restore(cr);
}

void makeMothership(Output& out) {
    Picture normal = drawMothershipSheet(Normal);
    out.add("ZV_MotherShip.png", Method::Plain, encodePng(normal, true));
    out.reviews.push_back({"ZV_MotherShip.png", normal, Frame, Frame, 40});
    Picture noel = drawMothershipSheet(Noel);
    out.add("ZV_MotherNoel.png", Method::Plain, encodePng(noel, true));
    out.reviews.push_back({"ZV_MotherNoel.png", noel, Frame, Frame, 40});
}

}  // namespace assetgen
