#pragma once
// A present hands the back buffer's memory to the front and gives the back buffer the old
// front's memory, which holds an older picture. The back buffer must still hold the picture
// it presented, so it owes its pixels to the front until they are drawn over: a frame that
// starts by covering the screen without reading it (a clear, an opaque background) copies
// nothing, and any other access pays what is owed first.

#include <cstdint>
#include <vector>

namespace gfx {

struct SurfaceStore;
struct Rect;

struct OwedRows {
    SurfaceStore* from = nullptr;  // the front, which holds the owed pixels
    std::vector<int32_t> left, right;    // per row, the owed pixels [left, right)
    uint32_t owingRows = 0;              // rows with an owed pixel left
};

// Swaps the memory of `back` and `front` (same size, pitch and pixel size) and leaves
// every pixel of `back` owed to `front`, which takes back's format.
void HandOver(SurfaceStore* back, SurfaceStore* front);
// Copies in every owed pixel.
void PayOwedRows(SurfaceStore* store);
// The pixels of `r` are about to be overwritten without being read: they are no longer owed.
void ForgiveOwedRows(SurfaceStore* store, const Rect& r);
// Copies in the owed pixels of [left, right) on row y, just before a draw reads them: they
// are then at hand in the cache.
void PayOwedSpan(SurfaceStore* store, int32_t y, int32_t left, int32_t right);
// Where the pixels owed on row y begin at x0: how many of [x0, x1) are owed, with `under`
// pointing at them in the front. The caller writes all of them, from there rather than from
// the row; they are no longer owed. Otherwise the owed pixels of [x0, x1) are paid and the
// answer is 0.
int32_t TakeOwedPrefix(SurfaceStore* store, int32_t y, int32_t x0, int32_t x1, const uint32_t** under);
// The same for every row of `r`.
void PayOwedRect(SurfaceStore* store, const Rect& r);

}  // namespace gfx
