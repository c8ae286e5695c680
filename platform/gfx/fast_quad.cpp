// Fast path for the engine's everyday primitive: an axis-aligned rectangle made of two
// triangles, one colour, texture coordinates running along the axes. Coverage, texture
// coordinates and filtering are computed exactly as the general rasteriser computes them,
// only once per row and column instead of once per pixel.

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gfx/pixel_ops.h"
#include "platform/gfx/raster_setup.h"

namespace gfx {

namespace {

constexpr int kChunk = 256;

int64_t CeilDivS(int64_t a) { return -int64_t(FloorDiv(-i128(a), kSub)); }

i128 Area(const Vtx* const* t) {
    return i128(t[1]->x - t[0]->x) * (t[2]->y - t[0]->y) - i128(t[1]->y - t[0]->y) * (t[2]->x - t[0]->x);
}

bool Culled(const DrawSetup& s, i128 area) {
    return area == 0 || (s.cull == kCullCcw && area < 0) || (s.cull == kCullCw && area > 0);
}

bool Over(i128 n, int32_t size, int64_t span) {
    if (n < 0) n = -n;
    return n * kSub * size > i128(span) * (i128(1) << 24);
}

int64_t ClampUv(i128 v) {
    const int64_t lim = int64_t(1) << 38;
    return v < -lim ? -lim : (v > lim ? lim : int64_t(v));
}

// Texture coordinates along one axis, from edge e0 (value a0) to edge e1 (value a1), at
// pixels p0, p0 + 1, ...: floor(a0 + (a1 - a0) * (p * 256 - e0) / (e1 - e0)) exactly, as
// the triangle planes give it, stepped without a division per pixel.
void AxisValues(int64_t p0, int n, int64_t e0, int64_t e1, int64_t a0, int64_t a1, int64_t* out) {
    if (a0 == a1) {
        for (int i = 0; i < n; ++i) out[i] = ClampUv(a0);
        return;
    }
    i128 den = e1 - e0;
    i128 num = i128(a1 - a0) * (p0 * kSub - e0);
    i128 q = FloorDiv(num, den);
    i128 r = num - q * den;
    i128 step = i128(a1 - a0) * kSub;
    i128 sq = FloorDiv(step, den);
    i128 sr = step - sq * den;
    i128 value = a0 + q;
    const i128 lim = i128(1) << 60;
    const i128 uvLimit = i128(1) << 38;
    if (sr == 0 && value >= -uvLimit && value <= uvLimit) {
        // A whole number of steps per pixel (a texture drawn at its own size, or scaled by a
        // power of two): the remainder never carries, so each value is value + i * step.
        i128 end = value + sq * (n - 1);
        if (end >= -uvLimit && end <= uvLimit) {
            int64_t v64 = int64_t(value), q64 = int64_t(sq);
            for (int i = 0; i < n; ++i) out[i] = v64 + q64 * i;
            return;
        }
    }
    if (value > -lim && value < lim && sq > -lim && sq < lim && den < lim) {
        // Everything fits 64 bits for this many steps: the same sums, cheaper.
        int64_t v64 = int64_t(value), r64 = int64_t(r), q64 = int64_t(sq), s64 = int64_t(sr), d64 = int64_t(den);
        const int64_t uvLim = int64_t(1) << 38;
        for (int i = 0; i < n; ++i) {
            out[i] = v64 < -uvLim ? -uvLim : (v64 > uvLim ? uvLim : v64);
            v64 += q64;
            if (v64 > lim || v64 < -lim) v64 = v64 > 0 ? lim : -lim;  // held, as ClampUv holds it
            r64 += s64;
            // The carry is data-dependent and mispredicts as a branch.
            int64_t carry = r64 >= d64;
            r64 -= d64 & -carry;
            v64 += carry;
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        out[i] = ClampUv(value);
        value += sq;
        r += sr;
        if (r >= den) {
            r -= den;
            value += 1;
        }
    }
}

template <class T>
T* Scratch(std::vector<T>& v, size_t n) {
    if (v.size() < n) v.resize(n);
    return v.data();
}

thread_local std::vector<int64_t> tUs, tVs;
thread_local std::vector<int32_t> tCol0, tCol1;
thread_local std::vector<uint8_t> tFu;
thread_local std::vector<uint32_t> tBlended;

// out[x] = LerpArgb(a[x], b[x], f) for a whole row, four texels at a time.
void LerpRows(const uint32_t* a, const uint32_t* b, uint32_t f, uint32_t* out, int n) {
    int x = 0;
    if (f == 128) {
        // Equal weights: (128a + 128b + 128) >> 8 is the rounded average of each byte.
        for (; x + 4 <= n; x += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                             _mm_avg_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x))));
        for (; x < n; ++x) out[x] = LerpArgb(a[x], b[x], f);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i wa = _mm_set1_epi16(int16_t(256 - f)), wb = _mm_set1_epi16(int16_t(f));
    const __m128i k128 = _mm_set1_epi16(128);
    for (; x + 4 <= n; x += 4) {
        __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), wa),
                                   _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), wb));
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), wa),
                                   _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), wb));
        lo = _mm_srli_epi16(_mm_add_epi16(lo, k128), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, k128), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
    }
    for (; x < n; ++x) out[x] = LerpArgb(a[x], b[x], f);
}

// The same, eight texels at a time.
__attribute__((target("avx2"))) void LerpRowsAvx2(const uint32_t* a, const uint32_t* b, uint32_t f, uint32_t* out,
                                                  int n) {
    int x = 0;
    if (f == 128) {
        for (; x + 8 <= n; x += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                                _mm256_avg_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x)),
                                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x))));
        for (; x < n; ++x) out[x] = LerpArgb(a[x], b[x], f);
        return;
    }
    const __m256i zero = _mm256_setzero_si256();
    const __m256i wa = _mm256_set1_epi16(int16_t(256 - f)), wb = _mm256_set1_epi16(int16_t(f));
    const __m256i k128 = _mm256_set1_epi16(128);
    for (; x + 8 <= n; x += 8) {
        __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
        __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
        __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(va, zero), wa),
                                      _mm256_mullo_epi16(_mm256_unpacklo_epi8(vb, zero), wb));
        __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(va, zero), wa),
                                      _mm256_mullo_epi16(_mm256_unpackhi_epi8(vb, zero), wb));
        lo = _mm256_srli_epi16(_mm256_add_epi16(lo, k128), 8);
        hi = _mm256_srli_epi16(_mm256_add_epi16(hi, k128), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(lo, hi));
    }
    for (; x < n; ++x) out[x] = LerpArgb(a[x], b[x], f);
}

// out[i] = the rounded average of the rounded averages of a[i], b[i] and of a[i + 1], b[i + 1]:
// a bilinear sample at equal weights both ways, which is what LerpArgb gives at 128.
void AverageFour(const uint32_t* a, const uint32_t* b, uint32_t* out, int n) {
    int i = 0;
    auto load = [](const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    for (; i + 4 <= n; i += 4) {
        __m128i left = _mm_avg_epu8(load(a + i), load(b + i)), right = _mm_avg_epu8(load(a + i + 1), load(b + i + 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_avg_epu8(left, right));
    }
    for (; i < n; ++i) out[i] = LerpArgb(LerpArgb(a[i], b[i], 128), LerpArgb(a[i + 1], b[i + 1], 128), 128);
}

__attribute__((target("avx2"))) void AverageFourAvx2(const uint32_t* a, const uint32_t* b, uint32_t* out, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i left = _mm256_avg_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)),
                                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)));
        __m256i right = _mm256_avg_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i + 1)),
                                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i + 1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_avg_epu8(left, right));
    }
    for (; i < n; ++i) out[i] = LerpArgb(LerpArgb(a[i], b[i], 128), LerpArgb(a[i + 1], b[i + 1], 128), 128);
}

// Column weights of pixel pairs, worked out once per draw: lanes 0-3 take pixel i's
// weight of its right texel, lanes 4-7 pixel i + 1's. adjacent[i / 4]: pixels i .. i + 3
// each read two neighbouring columns, so each pair of texels is one 8-byte load.
struct alignas(16) PairWeight {
    __m128i v;
};

void MakeColumnWeights(const int32_t* c0, const int32_t* c1, const uint8_t* f, int n, PairWeight* weights,
                       uint8_t* adjacent) {
    for (int i = 0; i + 2 <= n; i += 2)
        weights[i / 2].v = _mm_unpacklo_epi64(_mm_set1_epi16(f[i]), _mm_set1_epi16(f[i + 1]));
    for (int i = 0; i + 4 <= n; i += 4) {
        bool a = true;
        for (int k = i; k < i + 4; ++k) a = a && c1[k] == c0[k] + 1;
        adjacent[i / 4] = a;
    }
}

inline __m128i LerpPair(const uint32_t* row, int32_t a, int32_t b, __m128i w) {
    const __m128i zero = _mm_setzero_si128();
    __m128i p0 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + a)), zero);
    __m128i p1 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + b)), zero);
    __m128i left = _mm_unpacklo_epi64(p0, p1), right = _mm_unpackhi_epi64(p0, p1);
    __m128i v = _mm_add_epi16(_mm_mullo_epi16(left, _mm_sub_epi16(_mm_set1_epi16(256), w)), _mm_mullo_epi16(right, w));
    return _mm_srli_epi16(_mm_add_epi16(v, _mm_set1_epi16(128)), 8);
}

// out[i] = LerpArgb(row[c0[i]], row[c1[i]], f[i]), four pixels at a time where the
// columns are neighbours. `n` starts at a multiple of 4 of the weight tables.
void LerpColumns(const uint32_t* row, const int32_t* c0, const int32_t* c1, const uint8_t* f, const PairWeight* weights,
                 const uint8_t* adjacent, uint32_t* out, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        if (!adjacent[i / 4]) {
            for (int k = i; k < i + 4; ++k) out[k] = LerpArgb(row[c0[k]], row[c1[k]], f[k]);
            continue;
        }
        __m128i v01 = LerpPair(row, c0[i], c0[i + 1], weights[i / 2].v);
        __m128i v23 = LerpPair(row, c0[i + 2], c0[i + 3], weights[i / 2 + 1].v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v01, v23));
    }
    for (; i < n; ++i) out[i] = LerpArgb(row[c0[i]], row[c1[i]], f[i]);
}

// Four neighbouring-texel pairs, pixels i .. i + 3, as 16-bit lanes: the left texels of
// pixels (i, i + 1 | i + 2, i + 3) in `left`, their right neighbours in `right`.
__attribute__((target("avx2"))) inline __m256i LerpFour(const uint32_t* row, const int32_t* c, const PairWeight* w) {
    const __m256i zero = _mm256_setzero_si256();
    auto pair = [row](int32_t col) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + col)); };
    __m128i x01 = _mm_unpacklo_epi64(pair(c[0]), pair(c[1]));
    __m128i x23 = _mm_unpacklo_epi64(pair(c[2]), pair(c[3]));
    __m256i x = _mm256_inserti128_si256(_mm256_castsi128_si256(x01), x23, 1);
    __m256i lo = _mm256_unpacklo_epi8(x, zero), hi = _mm256_unpackhi_epi8(x, zero);
    __m256i left = _mm256_unpacklo_epi64(lo, hi), right = _mm256_unpackhi_epi64(lo, hi);
    __m256i wv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w));
    __m256i v = _mm256_add_epi16(_mm256_mullo_epi16(left, _mm256_sub_epi16(_mm256_set1_epi16(256), wv)),
                                 _mm256_mullo_epi16(right, wv));
    return _mm256_srli_epi16(_mm256_add_epi16(v, _mm256_set1_epi16(128)), 8);
}

__attribute__((target("avx2"))) void LerpColumnsAvx2(const uint32_t* row, const int32_t* c0, const int32_t* c1,
                                                     const uint8_t* f, const PairWeight* weights,
                                                     const uint8_t* adjacent, uint32_t* out, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        if (!adjacent[i / 4] || !adjacent[i / 4 + 1]) {
            for (int k = i; k < i + 8; ++k) out[k] = LerpArgb(row[c0[k]], row[c1[k]], f[k]);
            continue;
        }
        // packus keeps 128-bit halves apart: pixels come out as (0,1 4,5 | 2,3 6,7).
        __m256i v =
            _mm256_packus_epi16(LerpFour(row, c0 + i, weights + i / 2), LerpFour(row, c0 + i + 4, weights + i / 2 + 2));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(v, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    for (; i < n; ++i) out[i] = LerpArgb(row[c0[i]], row[c1[i]], f[i]);
}

using LerpRowsFn = void (*)(const uint32_t*, const uint32_t*, uint32_t, uint32_t*, int);

// Pixels first..last - 1 read columns c0[first] + i - first and the one after at one weight:
// a texture drawn at its own width, where the column pass is the row pass against the row
// shifted by one. The pixel at either end may read a clamped or wrapped column instead.
struct UniformRun {
    int first = 0, last = 0;
    uint32_t weight = 0;
};

bool FindUniformRun(const int32_t* c0, const int32_t* c1, const uint8_t* f, int n, UniformRun* run) {
    int first = n > 2 && c1[0] != c0[0] + 1 ? 1 : 0;
    int last = n - first > 2 && c1[n - 1] != c0[n - 1] + 1 ? n - 1 : n;
    if (c0[first] < 0) return false;
    for (int i = first; i < last; ++i)
        if (c0[i] != c0[first] + (i - first) || c1[i] != c0[i] + 1 || f[i] != f[first]) return false;
    *run = UniformRun{first, last, f[first]};
    return true;
}

// out[0..k) = pixels from..from + k - 1 of a row: middle(first, count, out) makes the run's
// pixels in one go, edge(i) any other pixel i.
template <class Middle, class Edge>
void RunPass(const UniformRun& run, int from, int k, uint32_t* out, Middle middle, Edge edge) {
    int a = std::max(from, run.first), b = std::min(from + k, run.last);
    if (a >= b) a = b = from + k;
    for (int i = from; i < a; ++i) out[i - from] = edge(i);
    if (a < b) middle(a, b - a, out + (a - from));
    for (int i = b; i < from + k; ++i) out[i - from] = edge(i);
}

thread_local std::vector<PairWeight> tWeights;
thread_local std::vector<uint8_t> tAdjacent;

// The rectangle two triangles tile: its edges in subpixels, the texture coordinates at
// those edges, its colour and the pixels it covers.
struct Quad {
    int64_t xa = 0, xb = 0, ya = 0, yb = 0;
    int64_t ua = 0, ub = 0, va = 0, vb = 0;  // u at xa and xb, v at ya and yb
    uint32_t diffuse = 0;
    int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // covered pixels, right and bottom exclusive
};

// True when the six vertices tile an axis-aligned rectangle in one colour and neither
// triangle is culled; fills the edges and the colour.
bool DetectQuad(const DrawSetup& s, const Vtx* const* t0, const Vtx* const* t1, const Vtx* const* all, Quad* q) {
    for (int i = 0; i < 6; ++i)
        if (!all[i]->ok || all[i]->colour != t0[0]->colour) return false;
    int64_t xa = t0[0]->x, xb = t0[0]->x, ya = t0[0]->y, yb = t0[0]->y;
    for (int i = 0; i < 6; ++i) {
        const Vtx* v = all[i];
        xa = std::min(xa, v->x);
        xb = std::max(xb, v->x);
        ya = std::min(ya, v->y);
        yb = std::max(yb, v->y);
    }
    if (xa == xb || ya == yb) return false;
    // Every vertex on a corner; each triangle three different corners; the two triangles
    // leave out opposite corners, so they meet along a diagonal and tile the rectangle.
    int missing[2];
    for (int k = 0; k < 2; ++k) {
        const Vtx* const* t = k == 0 ? t0 : t1;
        int seen = 0;
        for (int i = 0; i < 3; ++i) {
            if ((t[i]->x != xa && t[i]->x != xb) || (t[i]->y != ya && t[i]->y != yb)) return false;
            seen |= 1 << ((t[i]->x == xb ? 1 : 0) | (t[i]->y == yb ? 2 : 0));
        }
        int left = ~seen & 0xF;  // three corners seen: exactly one left out
        if (left == 0 || (left & (left - 1)) != 0) return false;
        missing[k] = __builtin_ctz(left);
    }
    if ((missing[0] ^ missing[1]) != 3) return false;
    if (Culled(s, Area(t0)) || Culled(s, Area(t1))) return false;
    q->xa = xa;
    q->xb = xb;
    q->ya = ya;
    q->yb = yb;
    q->diffuse = t0[0]->colour;
    return true;
}

// True when u is a function of x alone and v of y alone; fills their edge values.
bool FitTexCoords(const Vtx* const* all, Quad* q) {
    bool haveUa = false, haveUb = false, haveVa = false, haveVb = false;
    for (int i = 0; i < 6; ++i) {
        const Vtx* v = all[i];
        int64_t& u = v->x == q->xa ? q->ua : q->ub;
        bool& hu = v->x == q->xa ? haveUa : haveUb;
        if (hu && u != v->u) return false;
        u = v->u;
        hu = true;
        int64_t& w = v->y == q->ya ? q->va : q->vb;
        bool& hv = v->y == q->ya ? haveVa : haveVb;
        if (hv && w != v->v) return false;
        w = v->v;
        hv = true;
    }
    return true;
}

// The pixels whose centres the rectangle covers, within the target; false when none.
bool FitPixels(const Target& t, Quad* q) {
    q->x0 = std::max<int64_t>(t.left, CeilDivS(q->xa));
    q->x1 = std::min<int64_t>(t.right, CeilDivS(q->xb));
    q->y0 = std::max<int64_t>(t.top, CeilDivS(q->ya));
    q->y1 = std::min<int64_t>(t.bottom, CeilDivS(q->yb));
    return q->x0 < q->x1 && q->y0 < q->y1;
}

// Bit i set: stage i filters linearly over this rectangle.
uint32_t QuadFilterMask(const DrawSetup& s, const Quad& q) {
    uint32_t mask = 0;
    for (int i = 0; i < s.stageCount; ++i) {
        const Stage& st = s.stages[i];
        if (!st.usesTexture || !st.sampler.texels) continue;
        bool minified =
            Over(q.ub - q.ua, st.sampler.width, q.xb - q.xa) || Over(q.vb - q.va, st.sampler.height, q.yb - q.ya);
        if ((minified ? st.sampler.minFilter : st.sampler.magFilter) >= kFilterLinear) mask |= 1u << i;
    }
    return mask;
}

void DrawUntexturedRows(const DrawSetup& s, const Quad& q) {
    const Target& t = s.target;
    int n = int(q.x1 - q.x0);
    uint32_t src = ShadePixel(s, q.diffuse, 0, 0, 0);
    ConstSpanBlender direct = t.inPlace ? DirectConstSpanBlender(s.blend, src) : nullptr;
    if (direct) {
        uint8_t* target = t.pixels + size_t(q.x0) * 4;
        for (int64_t y = q.y0; y < q.y1; ++y) direct(reinterpret_cast<uint32_t*>(target + size_t(y) * t.pitch), src, n);
        return;
    }
    for (int64_t y = q.y0; y < q.y1; ++y) WriteConstSpan(t, int(q.x0), int(y), src, n, s.blend);
}

// Several stages: every pixel through the whole stage chain.
void DrawStagedRows(const DrawSetup& s, const Quad& q, const int64_t* us, const int64_t* vs, uint32_t mask) {
    uint32_t span[kChunk];
    int n = int(q.x1 - q.x0);
    for (int64_t y = q.y0; y < q.y1; ++y) {
        int64_t v = vs[y - q.y0];
        for (int done = 0; done < n; done += kChunk) {
            int k = std::min(kChunk, n - done);
            for (int i = 0; i < k; ++i) span[i] = ShadePixel(s, q.diffuse, us[done + i], v, mask);
            WriteSpan(s.target, int(q.x0 + done), int(y), span, k, s.blend);
        }
    }
}

// px[i] = ModulateArgb(px[i], colour): every channel times the colour's, rounded over 255.
// In 16-bit lanes: x = a * b + 128, then (x + (x >> 8)) >> 8, which never passes 65535.
void ModulateSpan(uint32_t* px, uint32_t colour, int n) {
    const __m128i zero = _mm_setzero_si128(), k128 = _mm_set1_epi16(128);
    const __m128i c = _mm_unpacklo_epi8(_mm_set1_epi32(int32_t(colour)), zero);
    auto times = [&](__m128i v) {
        __m128i x = _mm_add_epi16(_mm_mullo_epi16(v, c), k128);
        return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i));
        __m128i r = _mm_packus_epi16(times(_mm_unpacklo_epi8(v, zero)), times(_mm_unpackhi_epi8(v, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px + i), r);
    }
    for (; i < n; ++i) px[i] = ModulateArgb(px[i], colour);
}

__attribute__((target("avx2"))) inline __m256i TimesOver255(__m256i v, __m256i c) {
    __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(v, c), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

__attribute__((target("avx2"))) void ModulateSpanAvx2(uint32_t* px, uint32_t colour, int n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c = _mm256_unpacklo_epi8(_mm256_set1_epi32(int32_t(colour)), zero);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + i));
        __m256i r = _mm256_packus_epi16(TimesOver255(_mm256_unpacklo_epi8(v, zero), c),
                                        TimesOver255(_mm256_unpackhi_epi8(v, zero), c));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + i), r);
    }
    for (; i < n; ++i) px[i] = ModulateArgb(px[i], colour);
}

// What one textured stage does with its texels: nothing (white diffuse modulated), a
// plain modulate, or the general stage combination.
struct StageFinish {
    const DrawSetup& s;
    uint32_t diffuse;
    bool plainModulate, identity;

    StageFinish(const DrawSetup& setup, uint32_t colour) : s(setup), diffuse(colour) {
        const Stage& st = s.stages[0];
        plainModulate = st.colour.op == kTopModulate && st.alpha.op == kTopModulate && st.colour.arg1 == kTaTexture &&
                        st.alpha.arg1 == kTaTexture && (st.colour.arg2 == kTaDiffuse || st.colour.arg2 == kTaCurrent) &&
                        (st.alpha.arg2 == kTaDiffuse || st.alpha.arg2 == kTaCurrent);
        identity = plainModulate && diffuse == 0xFFFFFFFFu;
    }
    void operator()(uint32_t* px, int k) const {
        if (identity) return;
        if (plainModulate) {
            (HaveAvx2() ? ModulateSpanAvx2 : ModulateSpan)(px, diffuse, k);
            return;
        }
        for (int i = 0; i < k; ++i) px[i] = CombineStages(s, diffuse, &px[i]);
    }
};

// One stage, nearest texel: texel columns once per column, rows once per row.
void DrawPointRows(const DrawSetup& s, const Quad& q, const int64_t* us, const int64_t* vs) {
    const Target& t = s.target;
    const Sampler& sm = s.stages[0].sampler;
    StageFinish finish(s, q.diffuse);
    int n = int(q.x1 - q.x0), rows = int(q.y1 - q.y0);
    uint32_t span[kChunk];
    int32_t* col = Scratch(tCol0, size_t(n));
    bool border = false;
    // The columns run monotonically from one end to the other, so when both ends lie in
    // the texture every column does and no addressing mode changes any of them.
    int64_t first = TexelPos(us[0], sm.width) >> kUvShift, last = TexelPos(us[n - 1], sm.width) >> kUvShift;
    int32_t mismatch = 0;  // nonzero unless the columns run col[0], col[0] + 1, ...
    if (std::min(first, last) >= 0 && std::max(first, last) < sm.width) {
        int32_t c0 = int32_t(first);
        for (int i = 0; i < n; ++i) {
            col[i] = int32_t(TexelPos(us[i], sm.width) >> kUvShift);
            mismatch |= col[i] ^ (c0 + i);
        }
    } else {
        for (int i = 0; i < n; ++i) {
            col[i] = AddressTexel(TexelPos(us[i], sm.width) >> kUvShift, sm.width, sm.addressU);
            border = border || col[i] < 0;
        }
        for (int i = 0; i < n; ++i) mismatch |= col[i] ^ (col[0] + i);
    }
    bool contiguous = mismatch == 0;
    SpanBlender direct = t.inPlace ? DirectSpanBlender(s.blend) : nullptr;
    if (direct && contiguous && !border && finish.identity) {
        // Rows all inside the texture (monotonic, so the ends tell): the texture rows
        // themselves are the source, blended straight into the target rows.
        int64_t top = TexelPos(vs[0], sm.height) >> kUvShift, bottom = TexelPos(vs[rows - 1], sm.height) >> kUvShift;
        if (std::min(top, bottom) >= 0 && std::max(top, bottom) < sm.height) {
            const uint32_t* texels = sm.texels + col[0];
            uint8_t* target = t.pixels + size_t(q.x0) * 4;
            for (int64_t y = q.y0; y < q.y1; ++y) {
                int64_t row = TexelPos(vs[y - q.y0], sm.height) >> kUvShift;
                direct(reinterpret_cast<uint32_t*>(target + size_t(y) * t.pitch), texels + size_t(row) * sm.stride, n);
            }
            return;
        }
    }
    for (int64_t y = q.y0; y < q.y1; ++y) {
        int32_t row = AddressTexel(TexelPos(vs[y - q.y0], sm.height) >> kUvShift, sm.height, sm.addressV);
        const uint32_t* texRow = row < 0 ? nullptr : sm.texels + size_t(row) * sm.stride;
        if (texRow && contiguous && !border && finish.identity) {
            // One texel per pixel: the texture row itself is the source.
            WriteSpan(t, int(q.x0), int(y), texRow + col[0], n, s.blend);
            continue;
        }
        for (int done = 0; done < n; done += kChunk) {
            int k = std::min(kChunk, n - done);
            const int32_t* c = col + done;
            if (!texRow) {
                for (int i = 0; i < k; ++i) span[i] = sm.border;
            } else if (border) {
                for (int i = 0; i < k; ++i) span[i] = c[i] < 0 ? sm.border : texRow[c[i]];
            } else {
                for (int i = 0; i < k; ++i) span[i] = texRow[c[i]];
            }
            finish(span, k);
            WriteSpan(t, int(q.x0 + done), int(y), span, k, s.blend);
        }
    }
}

// One stage, bilinear: per column the two texel columns and the weight; per row the two
// texel rows blended once over the columns in use, then blended across.
void DrawBilinearRows(const DrawSetup& s, const Quad& q, const int64_t* us, const int64_t* vs) {
    const Target& t = s.target;
    const Sampler& sm = s.stages[0].sampler;
    StageFinish finish(s, q.diffuse);
    int n = int(q.x1 - q.x0);
    uint32_t span[kChunk];
    const int64_t half = int64_t(1) << (kUvShift - 1);
    int32_t* c0 = Scratch(tCol0, size_t(n));
    int32_t* c1 = Scratch(tCol1, size_t(n));
    uint8_t* fu = Scratch(tFu, size_t(n));
    int32_t lo = sm.width, hi = -1;
    for (int i = 0; i < n; ++i) {
        int64_t tu = TexelPos(us[i], sm.width) - half;
        int64_t iu = tu >> kUvShift;
        fu[i] = uint8_t(uint32_t(tu >> (kUvShift - 8)) & 0xFF);
        int32_t a = AddressTexel(iu, sm.width, sm.addressU), b = AddressTexel(iu + 1, sm.width, sm.addressU);
        c0[i] = a;
        c1[i] = b;
        for (int32_t x : {a, b})
            if (x >= 0) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    }
    if (hi < lo) lo = hi = 0;
    // The blended row: slot 0 holds the border colour (column -1), then columns lo..hi,
    // then one spare slot so that two neighbours can always be loaded together.
    int width = hi - lo + 1;
    uint32_t* blended = Scratch(tBlended, size_t(width) + 2);
    uint32_t* vrow = blended + 1;
    for (int i = 0; i < n; ++i) {
        c0[i] = c0[i] < 0 ? -1 : c0[i] - lo;
        c1[i] = c1[i] < 0 ? -1 : c1[i] - lo;
    }
    PairWeight* weights = Scratch(tWeights, size_t(n) / 2 + 1);
    uint8_t* adjacent = Scratch(tAdjacent, size_t(n) / 4 + 1);
    UniformRun run;
    const bool uniform = FindUniformRun(c0, c1, fu, n, &run);
    if (!uniform) MakeColumnWeights(c0, c1, fu, n, weights, adjacent);
    const bool straight = t.inPlace && s.blend.kind == BlendSetup::kCopy && finish.identity;
    const LerpRowsFn lerpRows = HaveAvx2() ? LerpRowsAvx2 : LerpRows;
    const auto averageFour = HaveAvx2() ? AverageFourAvx2 : AverageFour;
    // Over pixels the target still owes, the blend reads them where they are (32-bit only).
    const SpanBlenderOver over = t.owing && t.inPlace && !straight ? DirectSpanBlenderOver(s.blend) : nullptr;
    for (int64_t y = q.y0; y < q.y1; ++y) {
        if (t.owing && !over) PayOwedSpan(t.owing, int32_t(y), int32_t(q.x0), int32_t(q.x1));
        // Pixels x0..owedEnd - 1 of this row are blended over the owed ones, read from under.
        const uint32_t* under = nullptr;
        const int32_t owedEnd =
            int32_t(q.x0) + (over ? TakeOwedPrefix(t.owing, int32_t(y), int32_t(q.x0), int32_t(q.x1), &under) : 0);
        int64_t tv = TexelPos(vs[y - q.y0], sm.height) - half;
        int64_t iv = tv >> kUvShift;
        uint32_t fv = uint32_t(tv >> (kUvShift - 8)) & 0xFF;
        int32_t r0 = AddressTexel(iv, sm.height, sm.addressV), r1 = AddressTexel(iv + 1, sm.height, sm.addressV);
        // Half-texel weights both ways, as a picture drawn at its own size on whole pixels
        // samples: each pixel is the average of the averages of its four texels, made in one
        // pass straight from the two texture rows.
        const bool averages = uniform && fv == 128 && run.weight == 128 && r0 >= 0 && r1 >= 0 && r1 != r0;
        const uint32_t* top = sm.texels + size_t(std::max(r0, 0)) * sm.stride + lo;
        const uint32_t* bottom = sm.texels + size_t(std::max(r1, 0)) * sm.stride + lo;
        if (!averages) {
            vrow[-1] = sm.border;
            if (r0 >= 0 && (fv == 0 || r1 == r0)) {
                // A weight of 0 (or one row twice) gives the first row exactly.
                std::memcpy(vrow, top, size_t(width) * 4);
            } else if (r0 >= 0 && r1 >= 0) {
                lerpRows(top, bottom, fv, vrow, width);
            } else {
                for (int32_t x = 0; x < width; ++x)
                    vrow[x] = LerpArgb(r0 >= 0 ? top[x] : sm.border, r1 >= 0 ? bottom[x] : sm.border, fv);
            }
            vrow[width] = 0;
        }
        // Pixels from..from + k - 1 of this row into out.
        auto rowPixels = [&](int from, int k, uint32_t* out) {
            if (averages) {
                auto blendedAt = [&](int32_t c) { return c < 0 ? sm.border : LerpArgb(top[c], bottom[c], fv); };
                RunPass(
                    run, from, k, out,
                    [&](int first, int count, uint32_t* o) {
                        averageFour(top + c0[first], bottom + c0[first], o, count);
                    },
                    [&](int i) { return LerpArgb(blendedAt(c0[i]), blendedAt(c1[i]), fu[i]); });
            } else if (uniform) {
                // The column pass is the blended row against itself shifted by one.
                RunPass(
                    run, from, k, out,
                    [&](int first, int count, uint32_t* o) {
                        lerpRows(vrow + c0[first], vrow + c0[first] + 1, run.weight, o, count);
                    },
                    [&](int i) { return LerpArgb(vrow[c0[i]], vrow[c1[i]], fu[i]); });
            } else {
                (HaveAvx2() ? LerpColumnsAvx2 : LerpColumns)(vrow, c0 + from, c1 + from, fu + from, weights + from / 2,
                                                             adjacent + from / 4, out, k);
            }
        };
        if (straight) {
            rowPixels(0, n, reinterpret_cast<uint32_t*>(t.pixels + size_t(y) * t.pitch) + q.x0);
            continue;
        }
        for (int done = 0; done < n; done += kChunk) {
            int k = std::min(kChunk, n - done);
            rowPixels(done, k, span);
            finish(span, k);
            const int32_t x = int32_t(q.x0 + done);
            const int32_t owed = std::clamp(owedEnd - x, 0, k);
            if (owed)
                over(reinterpret_cast<uint32_t*>(t.pixels + size_t(y) * t.pitch) + x, under + done, span, owed);
            if (owed < k) WriteSpan(t, x + owed, int(y), span + owed, k - owed, s.blend);
        }
    }
}

}  // namespace

bool TryDrawQuad(const DrawSetup& s, const Vtx* const* t0, const Vtx* const* t1) {
    const Vtx* all[6] = {t0[0], t0[1], t0[2], t1[0], t1[1], t1[2]};
    Quad q;
    if (!DetectQuad(s, t0, t1, all, &q)) return false;
    if (s.anyTexture && !FitTexCoords(all, &q)) return false;
    if (!FitPixels(s.target, &q)) return true;
    const Stage& st = s.stages[0];
    const bool staged = s.stageCount != 1 || !st.usesTexture || !st.sampler.texels;
    const uint32_t mask = s.anyTexture ? QuadFilterMask(s, q) : 0;
    const bool bilinear = s.anyTexture && !staged && (mask & 1);
    if (s.target.owing) {
        // A plain copy overwrites every pixel of the rectangle without reading it; filtered
        // rows pay for theirs row by row, as they blend; other draws pay for all at once.
        const Rect r{int32_t(q.x0), int32_t(q.y0), int32_t(q.x1), int32_t(q.y1)};
        if (s.blend.kind == BlendSetup::kCopy)
            ForgiveOwedRows(s.target.owing, r);
        else if (!bilinear)
            PayOwedRect(s.target.owing, r);
    }
    if (!s.anyTexture) {
        DrawUntexturedRows(s, q);
        return true;
    }
    int64_t* us = Scratch(tUs, size_t(q.x1 - q.x0));
    int64_t* vs = Scratch(tVs, size_t(q.y1 - q.y0));
    AxisValues(q.x0, int(q.x1 - q.x0), q.xa, q.xb, q.ua, q.ub, us);
    AxisValues(q.y0, int(q.y1 - q.y0), q.ya, q.yb, q.va, q.vb, vs);
    if (staged)
        DrawStagedRows(s, q, us, vs, mask);
    else if (bilinear)
        DrawBilinearRows(s, q, us, vs);
    else
        DrawPointRows(s, q, us, vs);
    return true;
}

}  // namespace gfx
