// The main menu: the panel with its five labels (laid out on the 640 by 480 grid of the item
// rectangles, drawn at the game's 800 by 600 so that it is shown texel for texel; see-through
// around the panel so the scrolling background shows), the highlighted labels, and the pointer.
#include <cmath>

#include "assets.h"

namespace assetgen {

namespace {

const char* const Labels[5] = {"PLAY", "INSTRUCTIONS", "HIGH SCORES", "CREDITS", "EXIT"};
constexpr int ItemX = 192, ItemW = 256, ItemH = 32;
constexpr int ItemY[5] = {160, 208, 256, 304, 400};

void drawButton(cairo_t* cr, double x, double y, const char* label, bool lit) {
    if (lit) {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + ItemH);
        cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.95, 0.55);
        cairo_pattern_add_color_stop_rgb(g, 0.5, 1.0, 0.72, 0.15);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.85, 0.35, 0.05);
        cairo_set_source(cr, g);
        roundedRect(cr, x + 1, y + 1, ItemW - 2, ItemH - 2, 7);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        setRgb(cr, 0xffffff);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        // Pointing triangles either side of the label.
        setRgb(cr, 0x1a0c30);
        for (int side = -1; side <= 1; side += 2) {
            double tx = x + ItemW / 2.0 + side * 112;  // both point in at the label
            cairo_move_to(cr, tx + side * 5, y + 9);
            cairo_line_to(cr, tx - side * 5, y + 16);
            cairo_line_to(cr, tx + side * 5, y + 23);
            cairo_close_path(cr);
        }
        cairo_fill(cr);
        setRgb(cr, 0x1a0c30);
        textCentered(cr, label, x + ItemW / 2.0, y + 23.5, 19);
    } else {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + ItemH);
        cairo_pattern_add_color_stop_rgba(g, 0, 0.16, 0.22, 0.45, 0.92);
        cairo_pattern_add_color_stop_rgba(g, 1, 0.05, 0.07, 0.2, 0.92);
        cairo_set_source(cr, g);
        roundedRect(cr, x + 1, y + 1, ItemW - 2, ItemH - 2, 7);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        setRgb(cr, pal::Cyan, 0.7);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        setRgb(cr, 0xdfeaff);
        textCentered(cr, label, x + ItemW / 2.0, y + 23.5, 19);
    }
}

}  // namespace

void makeMenu(Output& out) {
    Canvas c(800, 600);
    cairo_scale(c.cr, 800 / 640.0, 600 / 480.0);
    drawTitleLogo(c.cr, 320, 78, 84, 1.0);
    // A translucent panel holding the items.
    roundedRect(c.cr, 172, 144, 296, 306, 16);
    setRgb(c.cr, 0x05071a, 0.62);
    cairo_fill_preserve(c.cr);
    setRgb(c.cr, pal::Cyan, 0.55);
    cairo_set_line_width(c.cr, 2);
    cairo_stroke(c.cr);
    for (int i = 0; i < 5; ++i) drawButton(c.cr, ItemX, ItemY[i], Labels[i], false);
    // A divider between the screens and the way out.
    cairo_pattern_t* bar = cairo_pattern_create_linear(200, 0, 440, 0);
    cairo_pattern_add_color_stop_rgba(bar, 0, 0.2, 0.9, 1, 0);
    cairo_pattern_add_color_stop_rgba(bar, 0.5, 0.2, 0.9, 1, 0.7);
    cairo_pattern_add_color_stop_rgba(bar, 1, 0.2, 0.9, 1, 0);
    cairo_set_source(c.cr, bar);
    cairo_rectangle(c.cr, 200, 366, 240, 2);
    cairo_fill(c.cr);
    cairo_pattern_destroy(bar);
    setRgb(c.cr, 0xb8c8e8, 0.85);
    textCentered(c.cr, "MOUSE, JOYSTICK OR ARROW KEYS", 320, 470, 11, false);
    Picture menu = c.toPicture();
    out.add("ZV_mainmenu.png", Method::Plain, encodePng(menu, true));
    out.reviews.push_back({"ZV_mainmenu.png", menu, 0, 0, 0});

    // One highlighted label per 256 by 32 frame, stacked in one column.
    Picture items = drawSheet(ItemW, ItemH, 1, 5, [](cairo_t* cr, int i) { drawButton(cr, 0, 0, Labels[i], true); });
    out.add("ZV_MenuItems.png", Method::Plain, encodePng(items, true));
    out.reviews.push_back({"ZV_MenuItems.png", items, ItemW, ItemH, 5});

    // The pointer: its tip is the picture's top-left pixel.
    Canvas m(32, 32);
    cairo_t* cr = m.cr;
    auto arrow = [&] {
        cairo_move_to(cr, 0.5, 0.5);
        cairo_line_to(cr, 0.5, 24);
        cairo_line_to(cr, 6.5, 18.5);
        cairo_line_to(cr, 11, 28);
        cairo_line_to(cr, 15, 26);
        cairo_line_to(cr, 10.5, 17);
        cairo_line_to(cr, 18.5, 17);
        cairo_close_path(cr);
    };
    arrow();
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setRgb(cr, pal::Cyan, 0.35);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    arrow();
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 12, 26);
    cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.45, 0.85, 1);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    setRgb(cr, 0x06102a);
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
    setRgb(cr, pal::Cyan);  // keep the very tip solid so the hot spot is visible
    cairo_rectangle(cr, 0, 0, 2, 2);
    cairo_fill(cr);
    Picture mouse = m.toPicture();
    out.add("ZV_Mouse.png", Method::Plain, encodePng(mouse, true));
    out.reviews.push_back({"ZV_Mouse.png", mouse, 0, 0, 0});
}

}  // namespace assetgen
