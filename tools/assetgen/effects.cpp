// Shots and the particles of the cannon's explosion.
#include <cmath>

#include "assets.h"

namespace assetgen {

namespace {

// Player bolt: a cyan plasma streak whose glow pulses over the four steps.
void drawPlayerShot(cairo_t* cr, int step) {
    // pulse = 0.75 + 0.25·sin(step·π/2), giving 0.75, 1.0, 0.75 and 0.5 for steps 0–3. paint fills
    // the whole cell, and drawSheet's clip keeps the halo inside it.
    double pulse = 0.75 + 0.25 * std::sin(step * M_PI / 2);
    cairo_pattern_t* g = radial(8, 8, 8, pal::Cyan, 0.55 * pulse, pal::Cyan, 0.0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    cairo_save(cr);
    cairo_translate(cr, 8, 8);
    // This scaling turns the unit circle into a 5.2 × 14.4 vertical streak centred in the cell.
    cairo_scale(cr, 2.6, 7.2);
    cairo_pattern_t* core = radial(0, -0.2, 1, 0xffffff, 1.0, 0x40d8ff, 0.9);
    cairo_set_source(cr, core);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(core);
    cairo_restore(cr);
    setRgb(cr, 0xffffff, 0.9);  // bright nose
    // The nose alternates between y 3.5 and 4.5 on odd and even steps.
    cairo_arc(cr, 8, 3.5 + (step % 2), 1.6, 0, 2 * M_PI);
    cairo_fill(cr);
}

// Enemy shot: a hot orange orb with a spinning cross of sparks.
void drawEnemyShot(cairo_t* cr, int step) {
    cairo_pattern_t* g = radial(8, 8, 7.5, 0xffe060, 0.9, pal::Red, 0.0);
    cairo_set_source(cr, g);
    cairo_arc(cr, 8, 8, 7.5, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_save(cr);
    cairo_translate(cr, 8, 8);
    // Each step turns the cross by π/8. Its four arms are 90° apart, so step 4 would match step 0
    // and the four frames loop seamlessly.
    cairo_rotate(cr, step * M_PI / 8);
    setRgb(cr, 0xfff4c0, 0.9);
    cairo_set_line_width(cr, 1.3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int k = 0; k < 4; ++k) {
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, 6.5 * std::cos(k * M_PI / 2), 6.5 * std::sin(k * M_PI / 2));
    }
    cairo_stroke(cr);
    cairo_restore(cr);
    // The core gradient's centre is offset slightly up and left for a highlight, and its radius
    // 3.6 exceeds the 3.4 disc.
    cairo_pattern_t* c = radial(7.3, 7.3, 3.6, 0xffffff, 1.0, pal::Orange, 1.0);
    cairo_set_source(cr, c);
    cairo_arc(cr, 8, 8, 3.4, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(c);
}

// Fragments of the cannon: steel shards, glowing embers and cyan glass.
void drawFragment(cairo_t* cr, int k) {
    // Seeding with 900 + k fixes each fragment's shape by index. The translate and rotate are not
    // undone here; drawSheet's per-cell save/restore does that.
    Rng rng(900 + k);
    cairo_translate(cr, 8, 8);
    cairo_rotate(cr, k * 0.8);
    // k % 3 picks the kind: 0 is an ember (k 0, 3, 6), 1 is steel (1, 4, 7) and 2 is glass (2, 5).
    // The k·0.8 rotation varies each fragment's orientation.
    if (k % 3 == 0) {  // ember
        cairo_pattern_t* g = radial(0, 0, 6, 0xfff0a0, 1.0, pal::Orange, 0.0);
        cairo_set_source(cr, g);
        cairo_arc(cr, 0, 0, 6, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        setRgb(cr, 0xffffff);
        cairo_arc(cr, 0, 0, 1.6, 0, 2 * M_PI);
        cairo_fill(cr);
        return;
    }
    // A jagged plate.
    int n = 5;
    for (int i = 0; i < n; ++i) {
        // The plate has five vertices at random radii from 3.5 to 6.5, squashed vertically by 0.7.
        double a = i * 2 * M_PI / n, r = rng.range(3.5, 6.5);
        if (i == 0)
            cairo_move_to(cr, r * std::cos(a), r * std::sin(a) * 0.7);
        else
            cairo_line_to(cr, r * std::cos(a), r * std::sin(a) * 0.7);
    }
    cairo_close_path(cr);
    if (k % 3 == 1) {
        cairo_pattern_t* g = cairo_pattern_create_linear(-5, -4, 5, 4);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.9, 0.95, 1.0);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.3, 0.36, 0.5);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
    } else {
        setRgb(cr, pal::Cyan, 0.85);
        cairo_fill_preserve(cr);
    }
    setRgb(cr, 0xff7a1a);  // hot edge
    cairo_set_line_width(cr, 1.1);
    cairo_stroke(cr);
}

}  // namespace

void makeEffects(Output& out) {
    // Row 0 the player's bolt, row 1 the enemies' orb.
    Picture shots = drawSheet(16, 16, 4, 8, [](cairo_t* cr, int i) {
        if (i < 4)
            drawPlayerShot(cr, i);
        else
            drawEnemyShot(cr, i - 4);
    });
    out.add("ZV_sparo.png", Method::Plain, encodePng(shots, true));
    // The review records the 16×16 grid so the contact sheet can split the frames.
    out.reviews.push_back({"ZV_sparo.png", shots, 16, 16, 8});

    Canvas spark(16, 16);
    // The gradient fades from a near-white core to alpha 0 at radius 8. Pixels past radius 8, in
    // the corners, take the last stop and stay transparent.
    cairo_pattern_t* g = cairo_pattern_create_radial(8, 8, 0, 8, 8, 8);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 0.9, 1);
    cairo_pattern_add_color_stop_rgba(g, 0.3, 1, 0.8, 0.3, 0.95);
    cairo_pattern_add_color_stop_rgba(g, 0.7, 1, 0.35, 0.05, 0.45);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.8, 0.1, 0.0, 0);
    cairo_set_source(spark.cr, g);
    cairo_paint(spark.cr);
    cairo_pattern_destroy(g);
    Picture particle = spark.toPicture();
    out.add("ZV_explosion1.dds", Method::Lzrw3a, encodeDds(particle));
    out.reviews.push_back({"ZV_explosion1.dds", particle, 0, 0, 0});

    // All eight fragments sit in a single row of eight cells.
    Picture frags = drawSheet(16, 16, 8, 8, [](cairo_t* cr, int i) { drawFragment(cr, i); });
    out.add("ZV_explosion2.png", Method::Plain, encodePng(frags, true));
    out.reviews.push_back({"ZV_explosion2.png", frags, 16, 16, 8});
}

}  // namespace assetgen
