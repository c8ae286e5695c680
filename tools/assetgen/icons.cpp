// The game's icon, drawn from the same art as the sprites: an enemy over the player's
// cannon on a patch of night sky. Drawn on a 512 grid and scaled, so every size is drawn
// afresh rather than shrunk from a bitmap.
#include "assets.h"

namespace assetgen {

Picture drawGameIcon(int size) {
    Canvas c(size, size);
    cairo_t* cr = c.cr;
    const double s = size / 512.0;
    cairo_scale(cr, s, s);

    roundedRect(cr, 16, 16, 480, 480, 88);
    cairo_pattern_t* sky = radial(256, 200, 360, pal::SpaceBlue, 1.0, pal::SpaceDeep, 1.0);
    cairo_set_source(cr, sky);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(sky);
    setRgb(cr, pal::Cyan, 0.85);
    cairo_set_line_width(cr, 12);
    cairo_stroke(cr);

    // Stars only where they show as more than noise.
    if (size >= 48) {
        cairo_save(cr);
        roundedRect(cr, 28, 28, 456, 456, 78);
        cairo_clip(cr);
        drawStarfield(cr, 512, 512, 7, 36, false, 2.0);
        cairo_restore(cr);
    }
    drawEnemyIcon(cr, 0, 256, 168, 6.4);
    drawCannon(cr, 256, 360, 3.4, 1);
    return c.toPicture();
}

}  // namespace assetgen
