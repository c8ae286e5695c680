#include "game/play/fire_effect.h"

#include "engine/kestrix.h"

FireState gFire;

namespace {

constexpr int32_t kFuelRow = 262;

uint32_t NextFireRandom() {
    gFire.randomState = gFire.randomState * 214013u + 2531011u;
    return (gFire.randomState >> 16) & 32767u;
}

uint32_t Opaque(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }

uint8_t Cooled(uint8_t v) {
    if (v >= 12) return static_cast<uint8_t>(v - 3);
    if (v >= 8) return static_cast<uint8_t>(v - 2);
    if (v >= 4) return static_cast<uint8_t>(v - 1);
    return 0;
}

}  // namespace

void BuildFirePalette() {
    uint32_t* p = gFire.palette;
    p[0] = Opaque(0, 0, 0);
    for (uint32_t i = 1; i < 64; ++i) p[i] = Opaque(4 * i, 0, 0);
    for (uint32_t i = 64; i < 128; ++i) p[i] = Opaque(255, 4 * (i - 64), 0);
    for (uint32_t i = 128; i < 255; ++i) p[i] = Opaque(255, 255, i & ~1u);
    p[255] = Opaque(255, 255, 255);
}

void UpdateFire() {
    uint8_t* heat = gFire.heat;
    // Fuel: a column that fails the first draw keeps the previous column's value.
    uint8_t v = 0;
    for (int32_t x = 0; x < kFireColumns; ++x) {
        if (NextFireRandom() % 10 < 5) v = static_cast<uint8_t>(255 * (NextFireRandom() % 2));
        heat[kFuelRow * kFireColumns + x] = v;
        heat[(kFuelRow + 1) * kFireColumns + x] = v;
    }
    // Rise and cool, one source byte at a time: the neighbours at the ends of a row run on
    // into the rows around it, and each byte is cooled right after it fed the one above.
    const int32_t first = kFireColumns, end = (kFuelRow + 1) * kFireColumns;
    for (int32_t k = first; k < end; ++k) {
        heat[k - kFireColumns] =
            static_cast<uint8_t>((heat[k] + heat[k - 1] + heat[k + 1] + heat[k + kFireColumns]) / 4);
        heat[k] = Cooled(heat[k]);
    }
}

void DrawFire() {
    if (!gFire.image) {
        BuildFirePalette();
        gFire.image = CreateImage(kFireColumns, kFireShownRows, 1);
    }
    UpdateFire();
    SetImageFrame(gFire.image, 0);
    LockImage(gFire.image);
    for (int32_t y = 0; y < kFireShownRows; ++y)
        for (int32_t x = 0; x < kFireColumns; ++x)
            WriteLockedPixel(x, y, gFire.palette[gFire.heat[y * kFireColumns + x]], gFire.image);
    UnlockImage(gFire.image);
    SetTextureFilter(1);
    SetImageSize(gFire.image, GetScreenWidth(), GetScreenHeight());
    DrawImage(gFire.image, 0, -90, 0);
    SetTextureFilter(0);
}
