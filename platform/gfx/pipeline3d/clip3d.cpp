// Clipping in clip space: the near and far planes exactly, the sides against a guard band
// far outside the viewport, so that screen coordinates stay small and exact.

#include <xmmintrin.h>

#include <cmath>

#include "platform/gfx/pipeline3d/pipeline3d.h"

namespace gfx {

namespace {

// The sides are clipped this many viewport half-widths out; inside, the rasteriser's own
// bounds clip to the viewport pixel by pixel.
constexpr float kGuardBand = 8.0f;
// w below this is behind or at the eye.
constexpr float kMinW = 1e-6f;
constexpr int kPlaneCount = 7;

float Distance(const ClipVertex& v, int plane) {
    switch (plane) {
    case 0: return v.z;                     // near
    case 1: return v.w - v.z;               // far
    case 2: return v.x + kGuardBand * v.w;  // left
    case 3: return kGuardBand * v.w - v.x;  // right
    case 4: return v.y + kGuardBand * v.w;  // bottom
    case 5: return kGuardBand * v.w - v.y;  // top
    default: return v.w - kMinW;            // eye
    }
}

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t) {
    ClipVertex r;
    r.x = a.x + (b.x - a.x) * t;
    r.y = a.y + (b.y - a.y) * t;
    r.z = a.z + (b.z - a.z) * t;
    r.w = a.w + (b.w - a.w) * t;
    for (int k = 0; k < kAttrCount; ++k) r.a[k] = a.a[k] + (b.a[k] - a.a[k]) * t;
    r.ok = true;
    return r;
}

}  // namespace

uint32_t OutCode(const ClipVertex& v) {
    // Distance() to the planes four at a time, as differences a - b: near, far, left and
    // right, then bottom, top and eye. Outside where the distance is not >= 0 (NaN too).
    const float band = kGuardBand * v.w;
    const __m128 first = _mm_sub_ps(_mm_setr_ps(v.z, v.w, v.x, band), _mm_setr_ps(0.0f, v.z, -band, v.x));
    const __m128 second = _mm_sub_ps(_mm_setr_ps(v.y, band, v.w, 1.0f), _mm_setr_ps(-band, v.y, kMinW, 0.0f));
    const __m128 zero = _mm_setzero_ps();
    int inside = _mm_movemask_ps(_mm_cmpge_ps(first, zero)) | _mm_movemask_ps(_mm_cmpge_ps(second, zero)) << 4;
    return ~uint32_t(inside) & ((1u << kPlaneCount) - 1);
}

int ClipPolygon(ClipVertex* poly, bool* edge, int count, int capacity) {
    ClipVertex tmp[16];
    bool tmpEdge[16];
    for (int p = 0; p < kPlaneCount && count > 0; ++p) {
        bool anyOut = false;
        for (int i = 0; i < count; ++i) anyOut = anyOut || !(Distance(poly[i], p) >= 0.0f);
        if (!anyOut) continue;
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const ClipVertex& a = poly[i];
            const ClipVertex& b = poly[(i + 1) % count];
            float da = Distance(a, p), db = Distance(b, p);
            bool ina = da >= 0.0f, inb = db >= 0.0f;
            if (n + 2 > 16 || n + 2 > capacity) return 0;
            if (ina) {
                tmp[n] = a;
                tmpEdge[n++] = inb ? edge[i] : edge[i];  // a to the crossing keeps the original edge
            }
            if (ina != inb) {
                // Always interpolate from the inside vertex, so both neighbours of a shared
                // edge compute the same crossing.
                float t = ina ? da / (da - db) : db / (db - da);
                ClipVertex c = ina ? Lerp(a, b, t) : Lerp(b, a, t);
                tmp[n] = c;
                // Leaving the plane: the next edge runs along the plane (not original).
                // Entering: the edge from the crossing to b is part of a's edge.
                tmpEdge[n++] = ina ? false : edge[i];
            }
        }
        count = n;
        for (int i = 0; i < count; ++i) {
            poly[i] = tmp[i];
            edge[i] = tmpEdge[i];
        }
    }
    for (int i = 0; i < count; ++i)
        if (!(std::fabs(poly[i].x) < 1e30f && std::fabs(poly[i].y) < 1e30f && std::fabs(poly[i].w) < 1e30f)) return 0;
    return count < 3 ? 0 : count;
}

void ToScreen(const Setup3D& s, const ClipVertex& v, ScreenVertex* out) {
    ScreenVertex& r = *out;
    float rhw = 1.0f / v.w;
    r.x = s.vp.x + (1.0f + v.x * rhw) * s.vp.halfW;
    r.y = s.vp.y + (1.0f - v.y * rhw) * s.vp.halfH;
    r.z = s.vp.minZ + v.z * rhw * s.vp.zRange;
    r.rhw = rhw;
    // The attributes times 1 / w, four at a time (the last four overlap the middle ones).
    static_assert(kAttrCount == 11, "three groups of four cover the attributes");
    const __m128 scale = _mm_set1_ps(rhw);
    _mm_storeu_ps(r.a, _mm_mul_ps(_mm_loadu_ps(v.a), scale));
    _mm_storeu_ps(r.a + 4, _mm_mul_ps(_mm_loadu_ps(v.a + 4), scale));
    _mm_storeu_ps(r.a + 7, _mm_mul_ps(_mm_loadu_ps(v.a + 7), scale));
    r.snappedX = SnapToSubpixel(r.x);
    r.snappedY = SnapToSubpixel(r.y);
}

}  // namespace gfx
