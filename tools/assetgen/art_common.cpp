// Art shared by several assets: the star field, the ZELVORIN logo and the cannon,
// so the video, the title, the menu and the game look like one piece.
#include <cmath>

#include "assets.h"

namespace assetgen {

// Every star takes its numbers from one Rng in a fixed order (x, y, m, bright, tint), so the same
// seed always gives the same field, and adding or reordering a draw shifts every star after it.
// With m uniform in [0,1), size = 0.4 + 2.2·m³ lies in [0.4, 2.6) and is mostly small. For
// example, m = 0.9 gives 0.4 + 0.729·2.2 ≈ 2.0. Only m above about 0.77 passes the 1.4 halo
// threshold, which is roughly a quarter of the stars.
void drawStarfield(cairo_t* cr, int w, int h, std::uint64_t seed, int count, bool wrapY, double glow) {
    Rng rng(seed);
    // below(5) indexes this table, so its count must stay five.
    static const std::uint32_t tints[] = {0xffffff, 0xcfe0ff, 0xfff1d0, 0xd8f8ff, 0xffd8e8};
    for (int i = 0; i < count; ++i) {
        double x = rng.range(0, w), y = rng.range(0, h);
        double m = rng.uniform();
        double size = 0.4 + m * m * m * 2.2;
        double bright = 0.35 + 0.65 * rng.uniform();
        std::uint32_t tint = tints[rng.below(5)];
        // With wrapY, each star is also drawn one height above and one height below, so a star cut
        // by one edge reappears at the opposite edge when the picture wraps. Without wrapY, only
        // copy 0 is drawn.
        for (int copy = -1; copy <= 1; ++copy) {
            if (copy != 0 && !wrapY) continue;
            double yy = y + copy * h;
            if (size > 1.4) {  // a soft halo and a small cross on the bright ones
                // The halo radius is 4·size. Its alpha, like the cross's, is scaled by glow, so
                // glow 0 removes halo and cross but leaves the core untouched.
                cairo_pattern_t* g = radial(x, yy, size * 4, tint, 0.35 * bright * glow, tint, 0.0);
                cairo_set_source(cr, g);
                cairo_arc(cr, x, yy, size * 4, 0, 2 * M_PI);
                cairo_fill(cr);
                cairo_pattern_destroy(g);
                // The cross arms reach 3.5·size each way and are stroked as one path.
                setRgb(cr, tint, 0.5 * bright * glow);
                cairo_set_line_width(cr, 0.7);
                cairo_move_to(cr, x - size * 3.5, yy);
                cairo_line_to(cr, x + size * 3.5, yy);
                cairo_move_to(cr, x, yy - size * 3.5);
                cairo_line_to(cr, x, yy + size * 3.5);
                cairo_stroke(cr);
            }
            // The core dot has radius 0.6·size and full brightness regardless of glow. It is drawn
            // last so it sits on top of its own halo.
            setRgb(cr, tint, bright);
            cairo_arc(cr, x, yy, size * 0.6, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    }
}

void drawTitleLogo(cairo_t* cr, double cx, double cy, double size, double alpha) {
    const char* text = "ZELVORIN";
    cairo_save(cr);
    // Everything goes into a group and is painted once with alpha, so the overlapping glow,
    // outline and fill fade together instead of showing through each other. The save/restore pair
    // undoes the translate, skew and font settings.
    cairo_push_group(cr);
    cairo_translate(cr, cx, cy);
    cairo_matrix_t skew;
    // The matrix maps x' = x − 0.18·y. Points above the baseline (negative y) move right, so the
    // letters lean forward.
    cairo_matrix_init(&skew, 1, 0, -0.18, 1, 0, 0);  // forward lean
    cairo_transform(cr, &skew);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    // x0 = −advance/2 centres the word on cx. The baseline sits 0.36·size below cy.
    double x0 = -e.x_advance / 2, base = size * 0.36;
    cairo_move_to(cr, x0, base);
    cairo_text_path(cr, text);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Six strokes of the same path at alpha 0.07 go from widest (0.27·size) to narrowest
    // (0.045·size), so the overlaps stack into a glow that is strongest next to the letters.
    for (int i = 6; i >= 1; --i) {
        setRgb(cr, pal::Cyan, 0.07);
        cairo_set_line_width(cr, size * 0.045 * i);
        cairo_stroke_preserve(cr);
    }
    // The fill covers the inner half of this 0.06·size outline, leaving about 0.03·size of dark
    // rim outside the glyphs.
    setRgb(cr, 0x07102a);
    cairo_set_line_width(cr, size * 0.06);
    cairo_stroke_preserve(cr);
    // The gradient runs from 0.75·size above the baseline down to the baseline. The close stops at
    // 0.45 and 0.55 make a sharp pale-yellow to orange break at mid-height.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, base - size * 0.75, 0, base);
    cairo_pattern_add_color_stop_rgb(g, 0.0, 1.0, 0.97, 0.75);
    cairo_pattern_add_color_stop_rgb(g, 0.45, 1.0, 0.80, 0.20);
    cairo_pattern_add_color_stop_rgb(g, 0.55, 1.0, 0.55, 0.08);
    cairo_pattern_add_color_stop_rgb(g, 1.0, 0.85, 0.20, 0.10);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // A thin highlight line through the letters' upper third.
    cairo_move_to(cr, x0, base);
    cairo_text_path(cr, text);
    // Clipping to the glyphs keeps the white band (0.05·size tall, 0.62·size above the baseline)
    // inside the letters. reset_clip must come before the underline, or the bar would be cut to
    // the letter shapes.
    cairo_clip(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
    cairo_rectangle(cr, x0, base - size * 0.62, e.x_advance, size * 0.05);
    cairo_fill(cr);
    cairo_reset_clip(cr);
    // Underline bar with fading ends.
    cairo_pattern_t* bar = cairo_pattern_create_linear(x0, 0, -x0, 0);
    cairo_pattern_add_color_stop_rgba(bar, 0.0, 0.2, 0.9, 1.0, 0.0);
    cairo_pattern_add_color_stop_rgba(bar, 0.5, 0.6, 1.0, 1.0, 0.95);
    cairo_pattern_add_color_stop_rgba(bar, 1.0, 0.2, 0.9, 1.0, 0.0);
    cairo_set_source(cr, bar);
    cairo_rectangle(cr, x0, base + size * 0.12, e.x_advance, size * 0.035);
    cairo_fill(cr);
    cairo_pattern_destroy(bar);
    // This closes the push_group above; the pair must stay matched.
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

// The player's hover cannon in a 64 by 64 box: variant 0 and 1 idle (engine flicker),
// 2 firing, 3 wreck. Barrels sit 19 units either side of the centre, where the shots
// leave them.
void drawCannon(cairo_t* cr, double cx, double cy, double scale, int variant) {
    // The translate, scale and translate sequence maps the box point (32,32) onto (cx,cy), so
    // scale grows the cannon about its centre. Everything below is in 64-unit box coordinates.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -32, -32);
    // Only variant 3 is a wreck and only variant 2 recoils, by 3 units. Any other value draws like
    // variant 0, except that variant 1 changes the flame length and light colour.
    bool wreck = variant == 3;
    double recoil = variant == 2 ? 3 : 0;

    // Engine flare under the hull.
    if (!wreck) {
        // The flame is 7 units long for variant 0, 9 for variant 1 and 11 when firing, so
        // alternating frames 0 and 1 makes it flicker.
        double len = variant == 1 ? 9 : variant == 2 ? 11 : 7;
        // There are two exhaust triangles, one at x 20 and one at x 44. Each hangs from the hull
        // bottom at y 54.
        for (double ex : {20.0, 44.0}) {
            cairo_pattern_t* g = cairo_pattern_create_linear(0, 54, 0, 54 + len);
            cairo_pattern_add_color_stop_rgba(g, 0, 1.0, 0.95, 0.7, 1.0);
            cairo_pattern_add_color_stop_rgba(g, 0.4, 1.0, 0.55, 0.1, 0.9);
            cairo_pattern_add_color_stop_rgba(g, 1, 1.0, 0.2, 0.0, 0.0);
            cairo_set_source(cr, g);
            cairo_move_to(cr, ex - 5, 54);
            cairo_line_to(cr, ex + 5, 54);
            cairo_line_to(cr, ex, 54 + len);
            cairo_close_path(cr);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
        }
    }

    // Returns a new vertical gradient between y0 and y1; the caller sets it and must destroy it. A
    // wreck gets a two-stop scorched gradient, and the other variants get three-stop bright steel.
    auto steel = [&](double y0, double y1) {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
        if (wreck) {
            cairo_pattern_add_color_stop_rgb(g, 0, 0.35, 0.3, 0.28);
            cairo_pattern_add_color_stop_rgb(g, 1, 0.12, 0.1, 0.1);
        } else {
            cairo_pattern_add_color_stop_rgb(g, 0, 0.85, 0.92, 1.0);
            cairo_pattern_add_color_stop_rgb(g, 0.5, 0.54, 0.64, 0.78);
            cairo_pattern_add_color_stop_rgb(g, 1, 0.2, 0.26, 0.4);
        }
        return g;
    };

    // Barrels (bent on the wreck).
    for (int side = -1; side <= 1; side += 2) {
        // This gives bx = 13 and 51, 19 units from the centre, which is where the shots leave.
        double bx = 32 + side * 19;
        cairo_save(cr);
        // Each wreck barrel is rotated by side·0.7 radians about its base (bx, 40). In cairo's
        // y-down space, the left barrel tips left and the right one tips right, so they splay
        // apart.
        if (wreck) {
            cairo_translate(cr, bx, 40);
            cairo_rotate(cr, side * 0.7);
            cairo_translate(cr, -bx, -40);
        }
        // The barrel top is at 8 when idle, 11 when firing and 22 for the wreck. The length 44 −
        // top is therefore 36, 33 or 22, and every barrel ends at y 44.
        double top = (wreck ? 22 : 8) + recoil;
        // The gradient runs across the 8-unit barrel width, with its highlight at 0.4, left of
        // centre.
        cairo_pattern_t* g = cairo_pattern_create_linear(bx - 4, 0, bx + 4, 0);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.25, 0.3, 0.45);
        cairo_pattern_add_color_stop_rgb(g, 0.4, wreck ? 0.4 : 0.9, wreck ? 0.35 : 0.96, wreck ? 0.3 : 1.0);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.2, 0.24, 0.36);
        cairo_set_source(cr, g);
        roundedRect(cr, bx - 3.5, top, 7, 44 - top, 2);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        // There are two cyan bands: a 9-wide ring at the muzzle and a thinner one 9 units lower.
        // Both move with the recoil because they are placed from top.
        if (!wreck) {  // glowing muzzle rings
            setRgb(cr, pal::Cyan);
            cairo_rectangle(cr, bx - 4.5, top, 9, 3);
            cairo_fill(cr);
            setRgb(cr, pal::Cyan, 0.8);
            cairo_rectangle(cr, bx - 4, top + 9, 8, 2);
            cairo_fill(cr);
        }
        // Restoring here keeps each wreck barrel's rotation from affecting the other barrel and
        // the hull.
        cairo_restore(cr);
    }

    // Wings joining barrels to hull.
    cairo_pattern_t* wg = steel(30, 48);
    cairo_set_source(cr, wg);
    cairo_move_to(cr, 9, 46);
    cairo_line_to(cr, 12, 34);
    cairo_line_to(cr, 26, 30);
    cairo_line_to(cr, 38, 30);
    cairo_line_to(cr, 52, 34);
    cairo_line_to(cr, 55, 46);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(wg);

    // Hull.
    cairo_pattern_t* hg = steel(38, 56);
    cairo_set_source(cr, hg);
    cairo_move_to(cr, 3, 50);
    cairo_line_to(cr, 10, 40);
    cairo_line_to(cr, 54, 40);
    cairo_line_to(cr, 61, 50);
    cairo_line_to(cr, 56, 56);
    cairo_line_to(cr, 8, 56);
    cairo_close_path(cr);
    // fill_preserve keeps the hull path so the dark outline strokes exactly the filled shape.
    cairo_fill_preserve(cr);
    setRgb(cr, 0x0a1024, 0.9);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_pattern_destroy(hg);

    // Trim stripe and running lights.
    if (!wreck) {
        setRgb(cr, pal::Cyan, 0.9);
        cairo_rectangle(cr, 10, 47, 44, 2);
        cairo_fill(cr);
        // Variant 1 shows gold lights and the other variants show red, so idle frames 0 and 1
        // alternate and the lights blink.
        setRgb(cr, variant == 1 ? pal::Gold : pal::Red);
        cairo_arc(cr, 7, 50, 1.6, 0, 2 * M_PI);
        cairo_arc(cr, 57, 50, 1.6, 0, 2 * M_PI);
        cairo_fill(cr);
    }

    // Cockpit dome.
    if (!wreck) {
        // The dome is the upper half-circle (π to 2π in y-down space) of radius 11, sitting on the
        // hull top at y 40. The gradient centre is offset up and left to (28,31), and a white dot
        // at (28,35) adds the glint.
        cairo_pattern_t* dg = radial(28, 31, 13, 0xd8ffff, 1.0, 0x0a6a8a, 1.0);
        cairo_set_source(cr, dg);
        cairo_arc(cr, 32, 40, 11, M_PI, 2 * M_PI);
        cairo_close_path(cr);
        cairo_fill_preserve(cr);
        setRgb(cr, 0x0a1024);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        cairo_pattern_destroy(dg);
        setRgb(cr, 0xffffff, 0.85);
        cairo_arc(cr, 28, 35, 2.5, 0, 2 * M_PI);
        cairo_fill(cr);
    } else {
        setRgb(cr, 0x1a1410);
        // The wreck's dome is a partial arc, π to 1.6π, closed by jagged segments so it reads as
        // broken.
        cairo_arc(cr, 32, 40, 11, M_PI, 1.6 * M_PI);
        cairo_line_to(cr, 36, 36);
        cairo_line_to(cr, 40, 34);
        cairo_line_to(cr, 43, 40);
        cairo_close_path(cr);
        cairo_fill(cr);
        // Embers, fire and smoke on the wreck.
        Rng rng(77);
        for (int i = 0; i < 9; ++i) {
            // The nine embers fall inside x 12–52 and y 36–52, with radii 2–5.
            double x = 12 + rng.range(0, 40), y = 36 + rng.range(0, 16), r = rng.range(2, 5);
            cairo_pattern_t* g = radial(x, y, r, 0xffd040, 1.0, 0xff3000, 0.0);
            cairo_set_source(cr, g);
            cairo_arc(cr, x, y, r, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
        }
        for (int i = 0; i < 5; ++i) {
            // The five smoke puffs climb up and to the right: x rises by 6 from 20, y falls by 4.5
            // from 30 to 12, and the radius grows from 5 to 9.8.
            double x = 20 + i * 6 + rng.range(-2, 2), y = 30 - i * 4.5, r = 5 + i * 1.2;
            cairo_pattern_t* g = radial(x, y, r, 0x5a5250, 0.75, 0x302828, 0.0);
            cairo_set_source(cr, g);
            cairo_arc(cr, x, y, r, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
        }
    }

    // Muzzle flashes when firing.
    if (variant == 2) {
        for (int side = -1; side <= 1; side += 2) {
            // by = 8 + recoil = 11, which is the firing barrel's top. The flash centre sits 1 unit
            // above it.
            double bx = 32 + side * 19, by = 8 + recoil;
            cairo_pattern_t* g = radial(bx, by - 1, 9, 0xffffff, 1.0, pal::Cyan, 0.0);
            cairo_set_source(cr, g);
            cairo_arc(cr, bx, by - 1, 9, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
            setRgb(cr, 0xffffff, 0.9);
            // This is a thin diamond from by − 10 up top to by + 2, widest (±2) at by − 1.
            cairo_move_to(cr, bx, by - 10);
            cairo_line_to(cr, bx + 2, by - 1);
            cairo_line_to(cr, bx, by + 2);
            cairo_line_to(cr, bx - 2, by - 1);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
}

}  // namespace assetgen

namespace assetgen {

void drawSpaceScene(cairo_t* cr, int w, int h, std::uint64_t seed, bool horizon) {
    // The sky is painted over the whole target, so whatever was there before is covered.
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.01, 0.01, 0.05);
    cairo_pattern_add_color_stop_rgb(sky, 0.6, 0.05, 0.04, 0.16);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.12, 0.05, 0.22);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    // Soft nebula clouds.
    Rng rng(seed);
    for (int i = 0; i < 14; ++i) {
        double x = rng.range(0, w), y = rng.range(0, h * 0.8), r = rng.range(80, 220);
        // Even blobs are Teal and odd blobs are Nebula. Each blob has alpha 0.28 at its centre,
        // fading to 0 at radius r.
        std::uint32_t c = i % 2 ? pal::Nebula : pal::Teal;
        cairo_pattern_t* g = radial(x, y, r, c, 0.28, c, 0.0);
        cairo_set_source(cr, g);
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
    // The star count scales with area; for example, 800·600/1400 gives 342 stars. There is no
    // wrap, and glow keeps its default of 1.
    drawStarfield(cr, w, h, seed + 1, w * h / 1400, false);
    if (horizon) {
        // The curve of a planet across the bottom with a glowing atmosphere.
        double r = w * 1.6, cx = w / 2.0, cy = h + r - h * 0.16;
        // The glow disc reaches 40 units beyond the limb. The ground disc drawn next covers
        // everything inside r, leaving only the outer glow ring visible.
        cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, r - 4, cx, cy, r + 40);
        cairo_pattern_add_color_stop_rgba(glow, 0, 0.3, 0.9, 1.0, 0.9);
        cairo_pattern_add_color_stop_rgba(glow, 0.25, 0.2, 0.5, 1.0, 0.45);
        cairo_pattern_add_color_stop_rgba(glow, 1, 0.2, 0.1, 0.6, 0.0);
        cairo_set_source(cr, glow);
        cairo_arc(cr, cx, cy, r + 40, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
        // The ground gradient runs from the planet's top (cy − r) to the picture bottom, so the
        // limb is lightest and darkens downward.
        cairo_pattern_t* ground = cairo_pattern_create_linear(0, cy - r, 0, h);
        cairo_pattern_add_color_stop_rgb(ground, 0, 0.10, 0.20, 0.32);
        cairo_pattern_add_color_stop_rgb(ground, 0.3, 0.03, 0.05, 0.10);
        cairo_pattern_add_color_stop_rgb(ground, 1, 0.01, 0.01, 0.03);
        cairo_set_source(cr, ground);
        cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(ground);
    }
}

}  // namespace assetgen
