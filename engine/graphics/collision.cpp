/*
 * Tests overlap between rectangles and images, and pixel-exact collision between image frames. An
 * image's box starts at its position minus the truncated hot spot and extends by its truncated
 * width and height. CheckImagesCollide first does a box test, then takes the overlap in each
 * image's own pixels and maps it to texels through each image's scale. It locks only those texel
 * rectangles of level 0 and looks for a pixel where both frames have non-zero alpha.
 */
#include "engine/graphics/collision.h"

#include <algorithm>

#include "engine/graphics/image_internal.h"
#include "engine/graphics/image_math.h"

namespace {

struct Box {
    int32_t left, top, right, bottom;
};

// Image box at (x, y): the hot spot is truncated before it is subtracted.
Box ImageBox(const ImageRecord* image, int32_t x, int32_t y) {
    Box b;
    b.left = x - TruncToInt(image->hotSpotX);
    b.top = y - TruncToInt(image->hotSpotY);
    // The right edge is left plus the float width, truncated afterwards: a left edge of 10 and a
    // width of 5.7 give a right edge of 15.
    b.right = TruncToInt(float(b.left) + image->width);
    b.bottom = TruncToInt(float(b.top) + image->height);
    return b;
}

// Half-open: lo is inside, hi is not.
bool In(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v < hi; }

// Overlap of two spans in each one's own pixel coordinates (start and end per image).
void OverlapSpan(int64_t l1, int64_t w1, int64_t l2, int64_t w2, int64_t& s1, int64_t& e1, int64_t& s2, int64_t& e2) {
    if (l2 < l1) {
        s1 = 0;
        s2 = l1 - l2;
        if (l1 + w1 < l2 + w2) {
            e1 = w1;
            e2 = l1 + w1 - l2;
        } else {
            e1 = l2 + w2 - l1;
            e2 = w2;
        }
    } else {
        s1 = l2 - l1;
        s2 = 0;
        if (l2 + w2 < l1 + w1) {
            e1 = l2 + w2 - l1;
            e2 = w2;
        } else {
            e1 = w1;
            e2 = l1 + w1 - l2;
        }
    }
}

// A locked rectangle of level 0, read as alpha whatever the texture format.
struct LockedLevel {
    gfx::Texture* texture = nullptr;
    gfx::Format format = gfx::kFormatUnknown;
    int bytes = 0;
    int64_t left = 0, top = 0;
    gfx::LockedRect locked{0, nullptr};

    bool Lock(gfx::Texture* t, int64_t l, int64_t tp, int64_t r, int64_t b) {
        gfx::SurfaceDesc desc{};
        if (!t || gfx::Failed(t->GetLevelDesc(0, &desc))) return false;
        bytes = gfx::BytesPerPixel(desc.format);
        // An unknown format, or a rectangle reaching outside the level, locks nothing and leaves
        // texture null.
        if (bytes == 0 || l < 0 || tp < 0 || r > int64_t(desc.width) || b > int64_t(desc.height)) return false;
        gfx::Rect rect{int32_t(l), int32_t(tp), int32_t(r), int32_t(b)};
        if (gfx::Failed(t->LockRect(0, &locked, &rect, 0)) || !locked.bits) return false;
        texture = t;
        format = desc.format;
        left = l;
        top = tp;
        return true;
    }
    // (x, y) counted from the corner (originX, originY) of a rectangle inside the lock.
    bool Opaque(int64_t originX, int64_t originY, int64_t x, int64_t y) const {
        // The rectangle corner (originX, originY) is in texture texels, while (left, top) is the
        // lock's corner; they differ when one lock covers both images.
        const uint8_t* p = static_cast<const uint8_t*>(locked.bits) + (originY - top + y) * locked.pitch +
                           (originX - left + x) * bytes;
        return (gfx::PixelToArgb(format, p) >> 24) != 0;
    }
    // Only a successful Lock sets texture, so every early return below unlocks exactly what was
    // locked.
    ~LockedLevel() {
        if (texture) texture->UnlockRect(0);
    }
};

}  // namespace

uint8_t CheckRectsOverlap(int32_t x1, int32_t y1, int32_t w1, int32_t h1, int32_t x2, int32_t y2, int32_t w2,
                          int32_t h2) {
    // Sums in 64 bits: the closed-interval test must not wrap for rectangles near the edge
    // of the 32-bit range.
    int64_t ax = x1, ay = y1, bx = x2, by = y2;
    // Edges that only touch count as overlap: rectangles at x 0 and x 10, both 10 wide, overlap.
    return ax <= bx + w2 && bx <= ax + w1 && ay <= by + h2 && by <= ay + h1;
}

uint8_t CheckImageRectOverlap(uint32_t handle, int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t rw, int32_t rh) {
    ImageRecord* image = FindImage(handle);
    if (!image) return 0;
    Box b = ImageBox(image, x, y);
    // The same closed test against the image box, with the rectangle's far edges summed in 64
    // bits.
    return b.left <= int64_t(rx) + rw && rx <= b.right && b.top <= int64_t(ry) + rh && ry <= b.bottom;
}

uint8_t CheckImagesOverlap(uint32_t h1, int32_t x1, int32_t y1, uint32_t h2, int32_t x2, int32_t y2) {
    ImageRecord* i1 = FindImage(h1);
    ImageRecord* i2 = FindImage(h2);
    if (!i1 || !i2) return 0;
    Box a = ImageBox(i1, x1, y1), b = ImageBox(i2, x2, y2);
    // First, some corner of a lies inside b, with half-open ranges.
    if ((In(a.left, b.left, b.right) || In(a.right, b.left, b.right)) &&
        (In(a.top, b.top, b.bottom) || In(a.bottom, b.top, b.bottom)))
        return 1;
    // Next, one box lies strictly inside the other, so no corner of the outer box falls within the
    // inner one.
    if (a.left < b.left && b.right < a.right && a.top < b.top && b.bottom < a.bottom) return 1;
    if (b.left < a.left && a.right < b.right && b.top < a.top && a.bottom < b.bottom) return 1;
    // Last, crossing boxes such as a wide, flat box over a tall, narrow one: one spans the other
    // on one axis and meets it on the other, with no corner inside.
    if (b.left < a.left && a.right < b.right && a.bottom >= b.top && b.bottom >= a.top) return 1;
    if (a.left < b.left && b.right < a.right && b.bottom >= a.top && a.bottom >= b.top) return 1;
    if (b.top < a.top && a.bottom < b.bottom && a.right >= b.left && b.right >= a.left) return 1;
    if (a.top < b.top && b.bottom < a.bottom && b.right >= a.left && a.right >= b.left) return 1;
    return 0;
}

uint8_t CheckImagesCollide(uint32_t h1, int32_t x1, int32_t y1, int32_t f1, uint32_t h2, int32_t x2, int32_t y2,
                           int32_t f2) {
    ImageRecord* i1 = FindImage(h1);
    ImageRecord* i2 = FindImage(h2);
    gfx::Texture* t1 = FrameTexture(i1, f1);
    gfx::Texture* t2 = FrameTexture(i2, f2);
    if (!t1 || !t2) return 0;
    int64_t L1 = int64_t(x1) - TruncToInt(i1->hotSpotX), T1 = int64_t(y1) - TruncToInt(i1->hotSpotY);
    int64_t W1 = TruncToInt(i1->width), H1 = TruncToInt(i1->height);
    int64_t L2 = int64_t(x2) - TruncToInt(i2->hotSpotX), T2 = int64_t(y2) - TruncToInt(i2->hotSpotY);
    int64_t W2 = TruncToInt(i2->width), H2 = TruncToInt(i2->height);
    // The same closed box test as CheckRectsOverlap, with the positions in 64 bits.
    if (!(L1 <= L2 + W2 && L2 <= L1 + W1 && T1 <= T2 + H2 && T2 <= T1 + H1)) return 0;

    int64_t s1x, e1x, s2x, e2x, s1y, e1y, s2y, e2y;
    OverlapSpan(L1, W1, L2, W2, s1x, e1x, s2x, e2x);
    OverlapSpan(T1, H1, T2, H2, s1y, e1y, s2y, e2y);
    const int64_t ow = e1x - s1x, oh = e1y - s1y;
    // An overlap of one pixel or less on either axis is never a collision.
    if (ow <= 1 || oh <= 1) return 0;
    const float sx1 = i1->xScale, sy1 = i1->yScale, sx2 = i2->xScale, sy2 = i2->yScale;
    // Written as a negation so that a NaN scale also gives 0.
    if (!(sx1 > 0 && sy1 > 0 && sx2 > 0 && sy2 > 0)) return 0;
    // A screen offset becomes a texel offset by dividing by the scale and truncating: with a scale
    // of 2, offset 7 becomes texel 3.
    auto texel = [](int64_t v, float scale) { return int64_t(TruncToInt(double(v) / scale)); };
    const int64_t a1x = texel(s1x, sx1), b1x = texel(e1x, sx1), a1y = texel(s1y, sy1), b1y = texel(e1y, sy1);
    const int64_t a2x = texel(s2x, sx2), b2x = texel(e2x, sx2), a2y = texel(s2y, sy2), b2y = texel(e2y, sy2);
    const int64_t spanX1 = b1x - a1x, spanY1 = b1y - a1y, spanX2 = b2x - a2x, spanY2 = b2y - a2y;
    if (spanX1 <= 1 || spanY1 <= 1 || spanX2 <= 1 || spanY2 <= 1) return 0;

    // Only the overlap rectangles are locked (one rectangle covering both when the two
    // frames share a texture, which cannot be locked twice); a rectangle outside its
    // texture means no collision.
    LockedLevel l1, l2;
    const LockedLevel* v2 = &l2;
    if (t1 == t2) {
        // For a shared texture, one lock covers the union of both texel rectangles.
        if (!l1.Lock(t1, std::min(a1x, a2x), std::min(a1y, a2y), std::max(b1x, b2x), std::max(b1y, b2y))) return 0;
        v2 = &l1;
    } else if (!l1.Lock(t1, a1x, a1y, b1x, b1y) || !l2.Lock(t2, a2x, a2y, b2x, b2y)) {
        return 0;
    }
    for (int64_t i = 0; i < oh; ++i) {
        // Overlap pixel i maps to texel i / scale from each rectangle's corner; a row or column
        // that lands outside its span is skipped, not read.
        int64_t ty1 = texel(i, sy1), ty2 = texel(i, sy2);
        if (ty1 >= spanY1 || ty2 >= spanY2) continue;
        for (int64_t j = 0; j < ow; ++j) {
            int64_t tx1 = texel(j, sx1), tx2 = texel(j, sx2);
            // Returns at the first pixel where both frames are opaque, and the locks are released
            // on the way out.
            if (tx1 < spanX1 && tx2 < spanX2 && l1.Opaque(a1x, a1y, tx1, ty1) && v2->Opaque(a2x, a2y, tx2, ty2))
                return 1;
        }
    }
    return 0;
}
