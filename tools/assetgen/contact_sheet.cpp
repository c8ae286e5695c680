// The review picture: every picture and every sprite frame with its index, on a
// checkerboard so transparency shows.
#include "contact_sheet.h"

#include <algorithm>
#include <cstdio>

namespace assetgen {

namespace {

// Rows wrap before any box would pass SheetWidth − Margin.
constexpr int SheetWidth = 1800;
constexpr int Margin = 16;

// Converts straight RGBA to cairo's premultiplied ARGB32 by scaling each colour by alpha/255 with
// integer division; for example, red 200 at alpha 128 becomes 100. Rows are addressed by stride,
// which can exceed width·4. The surface is flushed before writing and marked dirty after. The
// caller owns the returned surface and must destroy it.
cairo_surface_t* surfaceOf(const Picture& p) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < p.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* c = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
            unsigned a = c[3];
            row[x] = (a << 24) | ((c[0] * a / 255) << 16) | ((c[1] * a / 255) << 8) | (c[2] * a / 255);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// The squares are 8 pixels and alternate between greys 0.45 and 0.3. The clip trims the partial
// squares at the right and bottom edges.
void checker(cairo_t* cr, double x, double y, double w, double h) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    for (int j = 0; j * 8 < h; ++j)
        for (int i = 0; i * 8 < w; ++i) {
            double v = ((i + j) & 1) ? 0.45 : 0.3;
            cairo_set_source_rgb(cr, v, v, v);
            cairo_rectangle(cr, x + i * 8, y + j * 8, 8, 8);
            cairo_fill(cr);
        }
    cairo_restore(cr);
}

// Draws a part of a picture scaled into a box, nearest-neighbour so pixels show.
void blit(cairo_t* cr, cairo_surface_t* s, double sx, double sy, double sw, double sh, double dx, double dy,
          double scale) {
    // The checker is drawn first so transparent pixels show it. The source offset (−sx, −sy) in
    // scaled space selects the sub-rectangle, and the clip keeps neighbouring frames out.
    // Enlarging uses nearest filtering and shrinking uses GOOD.
    checker(cr, dx, dy, sw * scale, sh * scale);
    cairo_save(cr);
    cairo_rectangle(cr, dx, dy, sw * scale, sh * scale);
    cairo_clip(cr);
    cairo_translate(cr, dx, dy);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, s, -sx, -sy);
    cairo_pattern_set_filter(cairo_get_source(cr), scale >= 1 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

// One pass lays the sheet out; with cr null it only measures the height.
double layout(cairo_t* cr, const std::vector<Review>& reviews) {
    // This runs twice: once with cr null to measure and once to draw. Both passes take the same
    // branches and advance x and y identically, so the drawing fits the measured height. Any
    // change must keep position updates outside the cr checks.
    double y = Margin;
    double x = Margin;
    double rowH = 0;
    for (const Review& r : reviews) {
        cairo_surface_t* s = cr ? surfaceOf(r.picture) : nullptr;
        if (r.frameCount == 0) {
            // Single pictures fit inside 420×320 without ever being enlarged, but anything 64 or
            // fewer pixels wide is shown at 3×. For example, 800×600 gives min(1, 0.525, 0.533) =
            // 0.525, or 420×315, plus 22 for the label.
            double scale = std::min({1.0, 420.0 / r.picture.width, 320.0 / r.picture.height});
            if (r.picture.width <= 64) scale = 3;
            double w = r.picture.width * scale, h = r.picture.height * scale + 22;
            // A box that would cross the right margin starts a new row below the tallest box of
            // the current one.
            if (x + w > SheetWidth - Margin) {
                x = Margin;
                y += rowH + Margin;
                rowH = 0;
            }
            if (cr) {
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
                cairo_set_font_size(cr, 13);
                cairo_move_to(cr, x, y + 14);
                char label[128];
                std::snprintf(label, sizeof label, "%s  %dx%d", r.name.c_str(), r.picture.width, r.picture.height);
                cairo_show_text(cr, label);
                blit(cr, s, 0, 0, r.picture.width, r.picture.height, x, y + 20, scale);
            }
            x += w + Margin;
            rowH = std::max(rowH, h);
        } else {
            // A sheet starts on its own row; its frames flow at twice their size.
            if (x > Margin) {
                x = Margin;
                y += rowH + Margin;
                rowH = 0;
            }
            // Frames of 64 or more pixels are scaled 1.5×, 32 or more 2×, and smaller ones 3×.
            // Each cell adds an 8-pixel gap and 18 pixels for its index; for example, a 16×16
            // frame takes a 56×66 cell.
            double scale = r.frameWidth >= 64 ? 1.5 : r.frameWidth >= 32 ? 2 : 3;
            double cellW = r.frameWidth * scale + 8, cellH = r.frameHeight * scale + 18;
            if (cr) {
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
                cairo_set_font_size(cr, 13);
                cairo_move_to(cr, x, y + 14);
                char label[160];
                std::snprintf(label, sizeof label, "%s  %d frames of %dx%d (sheet %dx%d)", r.name.c_str(), r.frameCount,
                              r.frameWidth, r.frameHeight, r.picture.width, r.picture.height);
                cairo_show_text(cr, label);
            }
            y += 20;
            // Frame i is read at (i % columns, i / columns), which matches drawSheet's row-by-row
            // order. frameWidth must be nonzero here.
            int columns = r.picture.width / r.frameWidth;
            for (int i = 0; i < r.frameCount; ++i) {
                // Frames wrap within the sheet in steps of one cell height.
                if (x + cellW > SheetWidth - Margin) {
                    x = Margin;
                    y += cellH;
                }
                if (cr) {
                    blit(cr, s, r.frameWidth * (i % columns), r.frameHeight * (i / columns), r.frameWidth,
                         r.frameHeight, x, y, scale);
                    cairo_set_source_rgb(cr, 0.9, 0.9, 0.5);
                    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
                    cairo_set_font_size(cr, 11);
                    char idx[16];
                    std::snprintf(idx, sizeof idx, "%d", i);
                    cairo_move_to(cr, x, y + r.frameHeight * scale + 12);
                    cairo_show_text(cr, idx);
                }
                x += cellW;
            }
            // After a sheet, the next review always starts on a fresh row.
            x = Margin;
            y += cellH + Margin;
            rowH = 0;
        }
        if (s) cairo_surface_destroy(s);
    }
    // The total height adds the height of the last open row and a bottom margin.
    return y + rowH + Margin;
}

}  // namespace

bool writeContactSheet(const std::vector<Review>& reviews, const std::string& path) {
    // The measuring pass sets the image height before anything is drawn.
    int height = static_cast<int>(layout(nullptr, reviews));
    // RGB24 has no alpha, and the dark paint fills it fully before the drawing pass.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, SheetWidth, height);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.16);
    cairo_paint(cr);
    layout(cr, reviews);
    cairo_destroy(cr);
    // Returns true only when cairo reports a successful PNG write.
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

}  // namespace assetgen
