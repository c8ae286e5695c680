/*
 * Lets a back store take over a front store's memory without copying at hand-over time, and copies
 * the front's pixels in later, only where they are needed. HandOver records one owed span [left,
 * right) per row of the back store, to be copied from the front. owingRows counts the rows whose
 * span is not yet empty, and the record is dropped when it reaches zero. Code that reads pixels
 * pays owed spans first with PayOwedRows, PayOwedRect or PayOwedSpan. TakeOwedPrefix lets a writer
 * read owed pixels straight from the front instead, and ForgiveOwedRows drops spans that are about
 * to be fully overwritten.
 */
#include "platform/gfx/owed_rows.h"

#include <cstring>
#include <utility>

#include "platform/gfx/device_impl.h"
#include "platform/gfx/formats.h"

namespace gfx {

void HandOver(SurfaceStore* back, SurfaceStore* front) {
    // Any earlier debt is settled first, because its record is replaced below.
    PayOwedRows(back);
    std::swap(back->memory, front->memory);
    std::swap(back->pixels, front->pixels);
    front->format = back->format;
    ++front->version;
    // After the swap, every full row of the back store is owed from the front's rows.
    auto owed = std::make_unique<OwedRows>();
    owed->from = front;
    owed->left.assign(back->height, 0);
    owed->right.assign(back->height, int32_t(back->width));
    owed->owingRows = back->height;
    back->owed = std::move(owed);
}

namespace {

void CopyOwed(SurfaceStore* s, uint32_t y, int32_t left, int32_t right) {
    const size_t bpp = size_t(BytesPerPixel(s->format));
    SurfaceStore* from = s->owed->from;
    std::memcpy(s->Row(y) + size_t(left) * bpp, from->Row(y) + size_t(left) * bpp, size_t(right - left) * bpp);
}

}  // namespace

void PayOwedRows(SurfaceStore* s) {
    if (!s->owed) return;
    OwedRows& o = *s->owed;
    for (uint32_t y = 0; y < s->height && o.owingRows; ++y) {
        if (o.left[y] >= o.right[y]) continue;
        CopyOwed(s, y, o.left[y], o.right[y]);
        --o.owingRows;
    }
    s->owed.reset();
}

void PayOwedSpan(SurfaceStore* s, int32_t y, int32_t x0, int32_t x1) {
    if (!s->owed || y < 0 || uint32_t(y) >= s->height) return;
    OwedRows& o = *s->owed;
    int32_t& left = o.left[size_t(y)];
    int32_t& right = o.right[size_t(y)];
    if (left >= right || x1 <= left || x0 >= right) return;
    // A span can only shrink from one end, so a write strictly inside it pays the whole row. Take
    // owed 0 to 100: writing 0 to 40 copies 0 to 40 and leaves 40 to 100 owed; writing 60 to 120
    // copies 60 to 100 and leaves 0 to 60; writing 20 to 50 copies all 100.
    if (x0 > left && x1 < right) {
        CopyOwed(s, uint32_t(y), left, right);  // owed on both sides: the whole row is paid
        left = right;
    } else if (x0 <= left) {
        const int32_t end = std::min(x1, right);
        CopyOwed(s, uint32_t(y), left, end);
        left = end;
    } else {
        CopyOwed(s, uint32_t(y), x0, right);
        right = x0;
    }
    if (left >= right && --o.owingRows == 0) s->owed.reset();
}

// When the owed span starts exactly at x0, nothing is copied. Instead, under points at the front's
// pixels from x0, and the return value is how many of them the caller takes over; those pixels
// stop being owed. For example, owed 0 to 100 with x0 0 and x1 40 returns 40 and leaves 40 to 100
// owed. Otherwise the overlap is paid, 0 is returned and under is not set.
int32_t TakeOwedPrefix(SurfaceStore* s, int32_t y, int32_t x0, int32_t x1, const uint32_t** under) {
    if (!s->owed || y < 0 || uint32_t(y) >= s->height) return 0;
    OwedRows& o = *s->owed;
    int32_t& left = o.left[size_t(y)];
    const int32_t right = o.right[size_t(y)];
    if (left != x0 || left >= right) {
        PayOwedSpan(s, y, x0, x1);
        return 0;
    }
    const int32_t end = std::min(x1, right);
    *under = reinterpret_cast<const uint32_t*>(o.from->Row(uint32_t(y))) + x0;
    left = end;
    if (left >= right && --o.owingRows == 0) s->owed.reset();
    return end - x0;
}

void PayOwedRect(SurfaceStore* s, const Rect& r) {
    // The loop stops early once the whole record has been paid.
    for (int32_t y = r.top; y < r.bottom && s->owed; ++y) PayOwedSpan(s, y, r.left, r.right);
}

// Drops owed pixels inside r without copying them, because the caller will overwrite all of r.
// Rows are clamped to the store, while columns are only compared against each span.
void ForgiveOwedRows(SurfaceStore* s, const Rect& r) {
    if (!s->owed) return;
    OwedRows& o = *s->owed;
    const int32_t top = std::max(r.top, 0), bottom = std::min(r.bottom, int32_t(s->height));
    for (int32_t y = top; y < bottom; ++y) {
        int32_t& left = o.left[size_t(y)];
        int32_t& right = o.right[size_t(y)];
        if (left >= right || r.right <= left || r.left >= right) continue;
        if (r.left > left && r.right < right) {
            // Owed on both sides: the left part is paid now, the right stays owed.
            CopyOwed(s, uint32_t(y), left, r.left);
            left = r.right;
        } else if (r.left <= left) {
            // With owed 0 to 100, forgiving 0 to 40 leaves 40 to 100 owed, and forgiving 60 to 120
            // leaves 0 to 60 owed.
            left = std::min(r.right, right);
        } else {
            right = r.left;
        }
        if (left >= right) --o.owingRows;
    }
    if (o.owingRows == 0) s->owed.reset();
}

}  // namespace gfx
