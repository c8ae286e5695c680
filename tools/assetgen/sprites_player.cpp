// The player's cannon sheet and the small cannon of the life counter.
#include "assets.h"

namespace assetgen {

void makePlayerSprites(Output& out) {
    Picture sheet = drawSheet(64, 64, 4, 4, [](cairo_t* cr, int i) { drawCannon(cr, 32, 32, 1.0, i); });
    out.add("ZV_KaDeformed.png", Method::Plain, encodePng(sheet, true));
    out.reviews.push_back({"ZV_KaDeformed.png", sheet, 64, 64, 4});

    Canvas icon(32, 32);
    drawCannon(icon.cr, 16, 15, 0.5, 0);
    Picture small = icon.toPicture();
    out.add("ZV_kasmall.png", Method::Plain, encodePng(small, true));
    out.reviews.push_back({"ZV_kasmall.png", small, 0, 0, 0});
}

}  // namespace assetgen
