// The full-screen pictures: title, instructions, credits, high-score backdrop and
// the frame of the closing credits. All are 800 by 600, the size they are shown at.
#include <algorithm>
#include <cmath>

#include "assets.h"

namespace assetgen {

namespace {

// Every picture is drawn at its display size, so all coordinates are screen pixels.
constexpr int W = 800, H = 600;

void heading(cairo_t* cr, const char* text, double y, double size) {
    glowText(cr, text, W / 2.0, y, size, pal::Gold, pal::Orange);
}

void panel(cairo_t* cr, double x, double y, double w, double h, double alpha) {
    roundedRect(cr, x, y, w, h, 14);
    setRgb(cr, 0x03051a, alpha);
    // fill_preserve keeps the rounded path, so the same outline can be stroked in cyan at half
    // opacity.
    cairo_fill_preserve(cr);
    setRgb(cr, pal::Cyan, 0.5);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

void leftText(cairo_t* cr, const char* text, double x, double y, double size, std::uint32_t colour, bool bold = false) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    setRgb(cr, colour);
    // y is the text's baseline and x its left edge, because cairo_show_text starts at the current
    // point.
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text);
}

// A key cap with its label, for the controls list.
double keyCap(cairo_t* cr, const char* label, double x, double y) {
    // The cap is at least 26 px wide; longer labels get 7 px of padding on each side of their
    // width at size 13.
    double w = std::max(26.0, textWidth(cr, label, 13) + 14);
    // The cap runs from 17 px above the baseline y to 6 px below it, and the gradient spans
    // exactly that height, light at the top and darker at the bottom.
    roundedRect(cr, x, y - 17, w, 23, 5);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y - 17, 0, y + 6);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.9, 0.93, 1.0);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.55, 0.6, 0.75);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    // Destroying the pattern here is fine, because cairo_set_source keeps its own reference.
    cairo_pattern_destroy(g);
    setRgb(cr, 0x0a1024);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    setRgb(cr, 0x0a1024);
    textCentered(cr, label, x + w / 2, y, 13);
    // Returns the x for the next cap, 6 px further on, so the keys of one row chain left to right.
    return x + w + 6;
}

Picture titlePicture() {
    Canvas c(W, H);
    drawSpaceScene(c.cr, W, H, 501, true);
    drawMothershipIcon(c.cr, 640, 120, 2.2);
    // Three enemy icons sit 55 px apart, with the middle one 30 px lower.
    for (int i = 0; i < 3; ++i) drawEnemyIcon(c.cr, i, 150 + i * 55, 140 + (i % 2) * 30, 1.3);
    drawTitleLogo(c.cr, W / 2.0, 250, 128, 1.0);
    setRgb(c.cr, 0xcfe6ff);
    textCentered(c.cr, "DEFEND THE EDGE OF THE GALAXY", W / 2.0, 345, 20, true);
    drawCannon(c.cr, W / 2.0, 470, 1.6, 2);
    setRgb(c.cr, 0xffffff, 0.9);
    textCentered(c.cr, "PRESS ANY KEY", W / 2.0, 570, 18, true);
    return c.toPicture();
}

Picture instructionsPicture() {
    Canvas c(W, H);
    drawSpaceScene(c.cr, W, H, 502, false);
    cairo_t* cr = c.cr;
    heading(cr, "HOW TO PLAY", 62, 46);
    panel(cr, 24, 86, 400, 494, 0.78);
    panel(cr, 440, 86, 336, 494, 0.78);

    leftText(cr, "CONTROLS", 44, 120, 18, pal::Gold, true);
    struct Row {
        const char* keys[3];
        const char* what;
    };
    // Each row has up to three key caps, and the loop below skips nullptr entries.
    const Row rows[] = {
        {{"\xe2\x86\x90", "\xe2\x86\x92", nullptr}, "move (or the mouse, a joystick)"},
        {{"SPACE", nullptr, nullptr}, "fire (left button, joystick 1)"},
        {{"P", nullptr, nullptr}, "pause the game"},
        {{"M", nullptr, nullptr}, "music on or off"},
        {{"+", "-", nullptr}, "volume (numeric keypad)"},
        {{"F12", nullptr, nullptr}, "save a screenshot"},
        {{"ESC", nullptr, nullptr}, "leave the game"},
    };
    // Rows start at baseline 158 and step 36 px, so the seventh lands at 374, clear of the CHARGE
    // heading at 432.
    double y = 158;
    for (const Row& r : rows) {
        double x = 44;
        for (const char* k : r.keys)
            if (k) x = keyCap(cr, k, x, y);
        // Descriptions start at x = 150 whatever the caps' total width, so a long cap row would
        // run into them.
        leftText(cr, r.what, 150, y, 15, 0xdfeaff);
        y += 36;
    }
    // The charge meter as the HUD shows it.
    leftText(cr, "CHARGE", 44, 432, 18, pal::Gold, true);
    setRgb(cr, 0xff0000);
    // The red bar is the full 125 px meter and the green one covers 80 px of it. 80 / 125 = 0.64,
    // matching the "64" centred at 106, the middle of 44 to 169.
    cairo_rectangle(cr, 44, 446, 125, 25);
    cairo_fill(cr);
    setRgb(cr, 0x00ff00);
    cairo_rectangle(cr, 44, 446, 80, 25);
    cairo_fill(cr);
    setRgb(cr, 0x000000);
    textCentered(cr, "64", 106, 465, 15, true);
    leftText(cr, "Each volley costs 15 charge;", 184, 458, 14, 0xdfeaff);
    leftText(cr, "it refills by itself.", 184, 476, 14, 0xdfeaff);
    leftText(cr, "At zero the cannon cannot fire", 44, 512, 14, 0xdfeaff);
    leftText(cr, "until the meter climbs back.", 44, 532, 14, 0xdfeaff);
    leftText(cr, "You have 3 lives: make them last.", 44, 562, 14, pal::Cyan, true);

    leftText(cr, "TARGETS", 460, 120, 18, pal::Gold, true);
    const char* names[3] = {"SKITTER", "MANTA", "CYCLOPS"};
    // Enemy rows are 78 px apart, at y = 170, 248 and 326, and i selects which enemy icon is
    // drawn.
    for (int i = 0; i < 3; ++i) {
        double ty = 170 + i * 78;
        drawEnemyIcon(cr, i, 494, ty - 6, 1.6);
        leftText(cr, names[i], 540, ty - 8, 17, 0xffffff, true);
        leftText(cr, "up to 55 points", 540, ty + 14, 14, 0xdfeaff);
    }
    leftText(cr, "Hit them high up: the lower an", 460, 394, 13, 0xb8c8e8);
    leftText(cr, "enemy flies, the less it is worth.", 460, 412, 13, 0xb8c8e8);
    drawMothershipIcon(cr, 494, 460, 1.9);
    leftText(cr, "MOTHERSHIP", 540, 458, 17, 0xffffff, true);
    leftText(cr, "500 points", 540, 480, 14, pal::Gold, true);
    leftText(cr, "It crosses the top now and then.", 460, 522, 13, 0xb8c8e8);
    leftText(cr, "It never fires: catch it!", 460, 540, 13, 0xb8c8e8);
    return c.toPicture();
}

Picture creditsPicture() {
    Canvas c(W, H);
    drawSpaceScene(c.cr, W, H, 503, true);
    cairo_t* cr = c.cr;
    drawTitleLogo(cr, W / 2.0, 80, 70, 1.0);
    heading(cr, "CREDITS", 160, 40);
    panel(cr, 150, 185, 500, 330, 0.72);
    struct Line {
        const char* title;
        const char* name;
    };
    const Line lines[] = {
        {"GAME DESIGN AND PROGRAMMING", "The Kestrix team"},
        {"ENGINE", "Kestrix 2D"},
        {"ART, SOUND AND MUSIC", "Made by code: zv-assetgen"},
        {"TESTING", "Every player who got to wave 16"},
    };
    double y = 230;
    // Each entry takes 74 px: a cyan title, with the name 28 px lower. Four entries run from 230
    // to about 480, inside the panel's 185 to 515.
    for (const Line& l : lines) {
        setRgb(cr, pal::Cyan);
        textCentered(cr, l.title, W / 2.0, y, 15, true);
        setRgb(cr, 0xffffff);
        textCentered(cr, l.name, W / 2.0, y + 28, 22, false);
        y += 74;
    }
    setRgb(cr, 0xcfe6ff, 0.9);
    textCentered(cr, "THANK YOU FOR PLAYING", W / 2.0, 575, 18, true);
    return c.toPicture();
}

// The table rows sit at y = 160 + 50 q (q = 0 to 7), 25 pixels high, from x = 100 to 710.
Picture hiscorePicture() {
    Canvas c(W, H);
    drawSpaceScene(c.cr, W, H, 504, false);
    cairo_t* cr = c.cr;
    heading(cr, "HIGH SCORES", 96, 58);
    panel(cr, 70, 120, 660, 440, 0.8);
    // Stripes go behind q = 0, 2, 4 and 6. Each is 45 px high and starts 10 px above its row, so
    // the 25 px row has margin on both sides.
    for (int q = 0; q < 8; ++q) {  // faint stripes behind every other row
        if (q % 2) continue;
        setRgb(cr, 0x35e8ff, 0.07);
        cairo_rectangle(cr, 84, 160 + 50 * q - 10, 632, 45);
        cairo_fill(cr);
    }
    setRgb(cr, 0x8fb8d8);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 13);
    cairo_move_to(cr, 100, 143);
    cairo_show_text(cr, "PILOT");
    cairo_move_to(cr, 400, 143);
    cairo_show_text(cr, "REACHED");
    // SCORE is right-aligned by starting it its own width before x = 710, the table's right edge.
    double w = textWidth(cr, "SCORE", 13);
    cairo_move_to(cr, 710 - w, 143);
    cairo_show_text(cr, "SCORE");
    return c.toPicture();
}

// Drawn over the fire of the closing credits: clear in the middle, a dark planet
// edge along the bottom (the fire does not reach the lowest 90 rows) and soft
// shadows at the sides.
Picture outroPicture() {
    Canvas c(W, H);
    cairo_t* cr = c.cr;
    // Side 0 shades the left 160 px and side 1 the right. Each gradient runs from 85 % dark at the
    // edge to clear 160 px inward.
    for (int side = 0; side < 2; ++side) {
        double x0 = side ? W : 0, x1 = side ? W - 160 : 160;
        cairo_pattern_t* g = cairo_pattern_create_linear(x0, 0, x1, 0);
        cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0.02, 0.85);
        cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0.02, 0.0);
        cairo_set_source(cr, g);
        cairo_rectangle(cr, side ? W - 160 : 0, 0, 160, H);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
    // Ridge line of the ground.
    Rng rng(505);
    // The ground path starts at the bottom-left corner, follows the ridge across, then closes
    // through the bottom-right corner.
    cairo_move_to(cr, 0, H);
    double y = 500;
    for (int x = 0; x <= W; x += 20) {
        // The ridge is a random walk: every 20 px its height moves by up to 14 px either way,
        // clamped between 470 and 520. The fixed seed gives the same ridge on every run.
        y = std::clamp(y + rng.range(-14, 14), 470.0, 520.0);
        cairo_line_to(cr, x, y);
    }
    cairo_line_to(cr, W, H);
    cairo_close_path(cr);
    // The gradient starts at 470, the highest the ridge can reach, so its brightest band meets the
    // ridge top.
    cairo_pattern_t* ground = cairo_pattern_create_linear(0, 470, 0, H);
    cairo_pattern_add_color_stop_rgb(ground, 0, 0.12, 0.05, 0.04);
    cairo_pattern_add_color_stop_rgb(ground, 0.25, 0.04, 0.02, 0.03);
    cairo_pattern_add_color_stop_rgb(ground, 1, 0.0, 0.0, 0.0);
    cairo_set_source(cr, ground);
    // fill_preserve again, so the orange rim is stroked along the same closed path.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(ground);
    setRgb(cr, pal::Orange, 0.8);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    drawCannon(cr, W / 2.0, 520, 1.4, 0);
    drawTitleLogo(cr, W / 2.0, 572, 40, 0.9);
    return c.toPicture();
}

}  // namespace

void makeScreens(Output& out) {
    Picture title = titlePicture();
    // Each picture is encoded and also pushed onto out.reviews under the same name. All three
    // JPEGs use quality 92.
    out.add("ZV_intro.jpg", Method::Plain, encodeJpeg(title, 92));
    out.reviews.push_back({"ZV_intro.jpg", title, 0, 0, 0});
    Picture help = instructionsPicture();
    out.add("ZV_instructions.jpg", Method::Plain, encodeJpeg(help, 92));
    out.reviews.push_back({"ZV_instructions.jpg", help, 0, 0, 0});
    Picture credits = creditsPicture();
    out.add("ZV_Credits.png", Method::Plain, encodePng(credits, false));
    out.reviews.push_back({"ZV_Credits.png", credits, 0, 0, 0});
    Picture scores = hiscorePicture();
    out.add("ZV_hiscore.jpg", Method::Plain, encodeJpeg(scores, 92));
    out.reviews.push_back({"ZV_hiscore.jpg", scores, 0, 0, 0});
    Picture outro = outroPicture();
    out.add("ZV_outro.png", Method::Plain, encodePng(outro, true));
    out.reviews.push_back({"ZV_outro.png", outro, 0, 0, 0});
}

}  // namespace assetgen
