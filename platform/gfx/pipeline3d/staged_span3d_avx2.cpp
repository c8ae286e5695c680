// The staged span eight pixels at a time, on processors with AVX2, for the set-up terrains
// and detail-textured meshes draw most: two wrapped power-of-two textures of up to 256
// texels a side, each modulating the colour before it, Gouraud shaded, stored or blended by
// source alpha in place. Pixels are shaded in groups of eight gathered from the rows of
// any triangles of a draw. Values start and step exactly as the general span's do, so every
// lane holds the bits it would hold; texels come by gathers, and the blends run on 16-bit
// lanes with pixel_ops' rounding.

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/gfx/pipeline3d/shade3d.h"

#define KX_AVX2 __attribute__((target("avx2")))

namespace gfx {

namespace {

// Eight pixels' four 16-bit channels: pixels 0, 1, 4, 5 in lo and 2, 3, 6, 7 in hi, as
// unpacking the bytes of each 128-bit half leaves them.
struct Wide {
    __m256i lo, hi;
};

KX_AVX2 inline Wide Widen(__m256i argb) {
    const __m256i zero = _mm256_setzero_si256();
    return {_mm256_unpacklo_epi8(argb, zero), _mm256_unpackhi_epi8(argb, zero)};
}

// One 0..255 weight per pixel (a 32-bit lane each), times 128, on all four channels of
// its pixel.
KX_AVX2 inline Wide Weights(__m256i f) {
    f = _mm256_slli_epi32(f, 7);
    __m256i both = _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
    return {_mm256_unpacklo_epi32(both, both), _mm256_unpackhi_epi32(both, both)};
}

// Lerp16 on sixteen lanes, for weights f times 128: a * (256 - f) + b * f is 256 a plus
// (b - a) f, so the result is a plus the rounded product, which mulhrs gives exactly.
KX_AVX2 inline __m256i Lerp16y(__m256i a, __m256i b, __m256i f128) {
    return _mm256_add_epi16(a, _mm256_mulhrs_epi16(_mm256_sub_epi16(b, a), f128));
}
// Mul8x on sixteen lanes: Div255(x) is (x + 128) * 257 >> 16 for x up to 65025.
KX_AVX2 inline __m256i Mul8y(__m256i a, __m256i b) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128)),
                              _mm256_set1_epi16(257));
}
KX_AVX2 inline Wide Lerp(const Wide& a, const Wide& b, const Wide& f) {
    return {Lerp16y(a.lo, b.lo, f.lo), Lerp16y(a.hi, b.hi, f.hi)};
}

// Lane j all ones where bit j of `bits` is set.
KX_AVX2 inline __m256i LaneMask(int bits) {
    const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(bits), bit), bit);
}

KX_AVX2 inline __m256i DepthPasses8(uint32_t func, __m256i z, __m256i stored) {
    const __m256i all = _mm256_set1_epi32(-1);
    switch (func) {
    case kCmpNever: return _mm256_setzero_si256();
    case kCmpLess: return _mm256_cmpgt_epi32(stored, z);
    case kCmpEqual: return _mm256_cmpeq_epi32(z, stored);
    case kCmpLessEqual: return _mm256_xor_si256(_mm256_cmpgt_epi32(z, stored), all);
    case kCmpGreater: return _mm256_cmpgt_epi32(z, stored);
    case kCmpNotEqual: return _mm256_xor_si256(_mm256_cmpeq_epi32(z, stored), all);
    case kCmpGreaterEqual: return _mm256_xor_si256(_mm256_cmpgt_epi32(stored, z), all);
    default: return all;
    }
}

// Texel16 of eight pixels from one wrapped power-of-two level, the addresses worked out on
// 32-bit lanes as Texels4 works them out (u and v: ToUv's fixed point, low 32 bits). Every
// index is masked into the level, so lanes not drawn fetch harmlessly.
[[gnu::always_inline]] KX_AVX2 inline Wide Sample8(const SpanLevel& level, __m256i u, __m256i v, bool upper) {
    const Sampler& sm = *level.choice.sm;
    const int* texels = reinterpret_cast<const int*>(sm.texels);
    const __m256i mw = _mm256_set1_epi32(sm.width - 1), mh = _mm256_set1_epi32(sm.height - 1);
    const __m128i strideShift = _mm_cvtsi32_si128(level.shiftStride);
    __m256i tu = _mm256_sll_epi32(u, _mm_cvtsi32_si128(level.shiftU));
    __m256i tv = _mm256_sll_epi32(v, _mm_cvtsi32_si128(level.shiftV));
    if (!level.choice.linear) {
        __m256i x = _mm256_and_si256(_mm256_srai_epi32(tu, kUvShift), mw);
        __m256i y = _mm256_and_si256(_mm256_srai_epi32(tv, kUvShift), mh);
        return Widen(_mm256_i32gather_epi32(texels, _mm256_add_epi32(_mm256_sll_epi32(y, strideShift), x), 4));
    }
    const __m256i halfTexel = _mm256_set1_epi32(1 << (kUvShift - 1)), one = _mm256_set1_epi32(1);
    const __m256i byte = _mm256_set1_epi32(0xFF);
    tu = _mm256_sub_epi32(tu, halfTexel);
    tv = _mm256_sub_epi32(tv, halfTexel);
    __m256i iu = _mm256_srai_epi32(tu, kUvShift), iv = _mm256_srai_epi32(tv, kUvShift);
    __m256i x0 = _mm256_and_si256(iu, mw), x1 = _mm256_and_si256(_mm256_add_epi32(iu, one), mw);
    __m256i row0 = _mm256_sll_epi32(_mm256_and_si256(iv, mh), strideShift);
    __m256i row1 = _mm256_sll_epi32(_mm256_and_si256(_mm256_add_epi32(iv, one), mh), strideShift);
    __m256i fu = _mm256_and_si256(_mm256_srli_epi32(tu, kUvShift - 8), byte);
    __m256i fv = _mm256_and_si256(_mm256_srli_epi32(tv, kUvShift - 8), byte);
    if (!_mm256_movemask_epi8(_mm256_cmpeq_epi32(x0, mw))) {
        // No pixel on the last column: both texels of a row are one 64-bit fetch, so four
        // gathers of four fetch the lot. Each gives pixels 0 and 1 (or 4 and 5) in its
        // lower half, 2 and 3 (6 and 7) in its upper half.
        const long long* pairs = reinterpret_cast<const long long*>(texels);
        __m256i at0 = _mm256_add_epi32(row0, x0), at1 = _mm256_add_epi32(row1, x0);
        __m256i top03 = _mm256_i32gather_epi64(pairs, _mm256_castsi256_si128(at0), 4);
        // Pixels 4 to 7 are fetched only where some of them are drawn.
        __m256i top47 = upper ? _mm256_i32gather_epi64(pairs, _mm256_extracti128_si256(at0, 1), 4) : top03;
        __m256i bottom03 = _mm256_i32gather_epi64(pairs, _mm256_castsi256_si128(at1), 4);
        __m256i bottom47 = upper ? _mm256_i32gather_epi64(pairs, _mm256_extracti128_si256(at1, 1), 4) : bottom03;
        const __m256i zero = _mm256_setzero_si256();
        const __m256i fv128 = _mm256_slli_epi32(fv, 7), fu128 = _mm256_slli_epi32(fu, 7);
        __m256i f16 = _mm256_or_si256(fv128, _mm256_slli_epi32(fv128, 16));
        // Each pixel's two columns blended down the rows: pixels (0 | 2), (1 | 3), (4 | 6), (5 | 7).
        auto down = [&](__m256i top, __m256i bottom, bool high, int p0, int p1) KX_AVX2 {
            __m256i t = high ? _mm256_unpackhi_epi8(top, zero) : _mm256_unpacklo_epi8(top, zero);
            __m256i b = high ? _mm256_unpackhi_epi8(bottom, zero) : _mm256_unpacklo_epi8(bottom, zero);
            __m256i f = _mm256_permutevar8x32_epi32(f16, _mm256_setr_epi32(p0, p0, p0, p0, p1, p1, p1, p1));
            return Lerp16y(t, b, f);
        };
        __m256i c0 = down(top03, bottom03, false, 0, 2), c1 = down(top03, bottom03, true, 1, 3);
        __m256i c4 = down(top47, bottom47, false, 4, 6), c5 = down(top47, bottom47, true, 5, 7);
        __m256i u16 = _mm256_or_si256(fu128, _mm256_slli_epi32(fu128, 16));
        // Then across: pixels 0 to 3, and 4 to 7.
        __m256i first = Lerp16y(_mm256_unpacklo_epi64(c0, c1), _mm256_unpackhi_epi64(c0, c1),
                                _mm256_permutevar8x32_epi32(u16, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3)));
        __m256i second = Lerp16y(_mm256_unpacklo_epi64(c4, c5), _mm256_unpackhi_epi64(c4, c5),
                                 _mm256_permutevar8x32_epi32(u16, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7)));
        return {_mm256_permute2x128_si256(first, second, 0x20), _mm256_permute2x128_si256(first, second, 0x31)};
    }
    Wide topLeft = Widen(_mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, x0), 4));
    Wide topRight = Widen(_mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, x1), 4));
    Wide bottomLeft = Widen(_mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, x0), 4));
    Wide bottomRight = Widen(_mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, x1), 4));
    Wide wu = Weights(fu), wv = Weights(fv);
    // Down the rows first, then across, as SampleAt blends.
    return Lerp(Lerp(topLeft, bottomLeft, wv), Lerp(topRight, bottomRight, wv), wu);
}

// A stage's coordinates for eight pixels: ToUv's fixed point as floats and its low 32 bits,
// with bit j of `exact` set where pixel j's fit 32 bits (as MakeUv4).
struct Uv8 {
    __m256 u, v, uFixed, vFixed;
    __m256i u32, v32;
    int exact;
};

KX_AVX2 inline Uv8 MakeUv8(__m256 u, __m256 v) {
    const __m256 limit = _mm256_set1_ps(16384.0f), limitNeg = _mm256_set1_ps(-16384.0f);
    const __m256 scale = _mm256_set1_ps(16777216.0f), range = _mm256_set1_ps(2147483648.0f);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    Uv8 out;
    out.u = u;
    out.v = v;
    out.uFixed = _mm256_mul_ps(_mm256_min_ps(limit, _mm256_max_ps(limitNeg, u)), scale);
    out.vFixed = _mm256_mul_ps(_mm256_min_ps(limit, _mm256_max_ps(limitNeg, v)), scale);
    out.u32 = _mm256_cvttps_epi32(out.uFixed);
    out.v32 = _mm256_cvttps_epi32(out.vFixed);
    __m256 fits = _mm256_and_ps(_mm256_cmp_ps(_mm256_and_ps(out.uFixed, magnitude), range, _CMP_LT_OQ),
                                _mm256_cmp_ps(_mm256_and_ps(out.vFixed, magnitude), range, _CMP_LT_OQ));
    out.exact = _mm256_movemask_ps(fits);
    return out;
}

// Footprint planes of eight pixels: d/dx and d/dy of a stage's U and V, and of q.
struct FootprintPlanes {
    __m256 dU, dUy, dV, dVy, dq, dqy;
};

// Each pixel's footprint, as PickStageLevel works it out pixel by pixel:
// d(U/Q)/dx = (dU/dx - u dQ/dx) / Q in level-0 texels, the larger of the two directions'
// sums, held below 1e30 (NaN too). `sizeU` and `sizeV`: the stage's level-0 size.
KX_AVX2 inline __m256 Footprints(const FootprintPlanes& p, __m256 u, __m256 v, __m256 w, __m256 sizeU, __m256 sizeV) {
    __m256 dudx = _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(p.dU, _mm256_mul_ps(u, p.dq)), w), sizeU);
    __m256 dvdx = _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(p.dV, _mm256_mul_ps(v, p.dq)), w), sizeV);
    __m256 dudy = _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(p.dUy, _mm256_mul_ps(u, p.dqy)), w), sizeU);
    __m256 dvdy = _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(p.dVy, _mm256_mul_ps(v, p.dqy)), w), sizeV);
    __m256 x = _mm256_add_ps(_mm256_mul_ps(dudx, dudx), _mm256_mul_ps(dvdx, dvdx));
    __m256 y = _mm256_add_ps(_mm256_mul_ps(dudy, dudy), _mm256_mul_ps(dvdy, dvdy));
    // std::max(x, y) keeps x unless x < y.
    return _mm256_min_ps(_mm256_max_ps(y, x), _mm256_set1_ps(1e30f));
}

// A stage's level range and filters, lane by lane.
struct LevelRange {
    __m256i first, last, mipmapped, minLinear, magLinear;
};

// PickLevel on every lane of an unbiased chain: the entry of the stage's level table.
KX_AVX2 inline __m256i LevelIndices(const LevelRange& r, __m256 m2) {
    __m256i bits = _mm256_castps_si256(_mm256_mul_ps(_mm256_set1_ps(2.0f), m2));
    __m256i log2 = _mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(0xFF)),
                                    _mm256_set1_epi32(127));
    __m256i level = _mm256_add_epi32(_mm256_srai_epi32(log2, 1), r.first);
    level = _mm256_min_epi32(_mm256_max_epi32(level, r.first), r.last);
    __m256i chosen =
        _mm256_and_si256(r.mipmapped, _mm256_castps_si256(_mm256_cmp_ps(m2, _mm256_setzero_ps(), _CMP_GT_OQ)));
    level = _mm256_blendv_epi8(r.first, level, chosen);
    __m256i minified = _mm256_castps_si256(_mm256_cmp_ps(m2, _mm256_set1_ps(1.0f), _CMP_GT_OQ));
    __m256i linear = _mm256_blendv_epi8(r.magLinear, r.minLinear, minified);
    return _mm256_add_epi32(_mm256_slli_epi32(level, 1), linear);
}

// Pixels waiting to be shaded, eight at a time, from the rows of any triangles of one draw:
// far-away terrain has rows of a pixel or two, and a group of eight costs the same however
// many of its pixels are drawn. Each pixel keeps the values the general span would hold at
// it, where it goes, and the slot of its triangle's footprint planes.
struct PixelQueue {
    const Setup3D* setup = nullptr;
    int count = 0;
    uint32_t rowStarts = 0;  // bit j: pixel j is the first of its row
    // The row the next pixel continues, when it does: pixels since the last footprint, and
    // the levels it picked (entries of each stage's level table).
    int age = 4;
    int32_t level[2] = {0, 0};
    int nextSlot = 0;
    // Each pixel's values side by side, so that queueing one writes at one address.
    struct Values {
        __m128 zquv, uv1, colour;  // z, q, U, V; U1, V1 (and two unused); colour b, g, r, a
    } values[8];
    // Where each pixel goes (bytes into the target, pixels into the depth buffer) and its
    // triangle's slot, kept in vectors that are written whole, so that they are read back at
    // once rather than pieced together from smaller writes.
    __m256i pixelAt, depthAt, slots;
    uint8_t* pixels;
    uint16_t* depth;
    // Footprint planes by slot: d/dx and d/dy of each stage's U and V, then of q.
    enum { kU0, kU0y, kV0, kV0y, kU1, kU1y, kV1, kV1y, kQx, kQy, kPlanes };
    // (Whole vectors, each written back whole, as the slots are.)
    __m256 planes[kPlanes];
    // Per draw: each stage's level range and filters, in all lanes.
    LevelRange range[2];
    __m256 sizeU[2], sizeV[2];
    // Both stages in one vector, the first in lanes 0 to 3 and the second in 4 to 7, for
    // groups refreshing at most four pixels; `paired` where both stages take it.
    LevelRange pairedRange;
    __m256 pairedSizeU, pairedSizeV;
    bool paired;
    bool lod[2], biased[2];
    int32_t firstIndex[2];  // the level used while no footprint is known
};

thread_local PixelQueue tQueue;

// Lanes 0 to 3 of a, 4 to 7 of b.
KX_AVX2 inline __m256i Halves(__m256i a, __m256i b) { return _mm256_blend_epi32(a, b, 0xF0); }

KX_AVX2 void StartQueue(PixelQueue& q, const Setup3D& setup) {
    q.setup = &setup;
    q.pixels = setup.draw.target.pixels;
    q.depth = setup.depth;
    q.count = 0;
    q.rowStarts = 0;
    q.nextSlot = 0;
    const SpanPlan& plan = setup.plan;
    for (int s = 0; s < 2; ++s) {
        const MipChain& mc = setup.mips[s];
        const Sampler& sampler = setup.draw.stages[s].sampler;
        const SpanPlan::StagePlan& st = plan.stages[s];
        q.range[s] = {_mm256_set1_epi32(mc.firstLevel), _mm256_set1_epi32(mc.count - 1),
                      _mm256_set1_epi32(mc.mipmapped ? -1 : 0), _mm256_set1_epi32(sampler.minFilter >= kFilterLinear),
                      _mm256_set1_epi32(sampler.magFilter >= kFilterLinear)};
        q.sizeU[s] = _mm256_set1_ps(st.sw);
        q.sizeV[s] = _mm256_set1_ps(st.sh);
        q.lod[s] = st.lodNeeded;
        q.biased[s] = mc.lodBias != 0.0f;
        q.firstIndex[s] = int32_t(st.first - &st.levels[0][0]);
        q.level[s] = q.firstIndex[s];
    }
    const LevelRange* r = q.range;
    q.pairedRange = {Halves(r[0].first, r[1].first), Halves(r[0].last, r[1].last),
                     Halves(r[0].mipmapped, r[1].mipmapped), Halves(r[0].minLinear, r[1].minLinear),
                     Halves(r[0].magLinear, r[1].magLinear)};
    q.pairedSizeU = _mm256_blend_ps(q.sizeU[0], q.sizeU[1], 0xF0);
    q.pairedSizeV = _mm256_blend_ps(q.sizeV[0], q.sizeV[1], 0xF0);
    q.paired = q.lod[0] && q.lod[1] && !q.biased[0] && !q.biased[1];
}

// The texels of one stage for the drawn pixels of a group, pixel j sampling the entry of
// the stage's level table in lane j of `indices`; usually one level serves them all, and
// usually the one the group before ended with, `guess`: sampled first, it need not wait
// for the levels to be picked.
[[gnu::always_inline]] KX_AVX2 inline Wide StageTexels(const SpanLevel* table, __m256i indices, const Uv8& uv,
                                                       int drawn, int32_t guess) {
    // Lane j's entry, read from the register (not from memory just written).
    auto entry = [&](int j) KX_AVX2 {
        return _mm256_cvtsi256_si32(_mm256_permutevar8x32_epi32(indices, _mm256_set1_epi32(j)));
    };
    if ((uv.exact & drawn) != drawn) {
        // Coordinates beyond 32 bits: Texel16 pixel by pixel, as the four-pixel span does.
        alignas(32) float uFixed[8], vFixed[8];
        alignas(32) int32_t index[8];
        _mm256_store_ps(uFixed, uv.uFixed);
        _mm256_store_ps(vFixed, uv.vFixed);
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), indices);
        __m128i t[8];
        for (int j = 0; j < 8; ++j)
            t[j] = (drawn >> j & 1) ? Texel16(table[index[j]].choice, true, int64_t(uFixed[j]), int64_t(vFixed[j]))
                                    : _mm_setzero_si128();
        return {_mm256_set_m128i(_mm_unpacklo_epi64(t[4], t[5]), _mm_unpacklo_epi64(t[0], t[1])),
                _mm256_set_m128i(_mm_unpacklo_epi64(t[6], t[7]), _mm_unpacklo_epi64(t[2], t[3]))};
    }
    const bool upper = (drawn & 0xF0) != 0;
    int lanes = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(indices, _mm256_set1_epi32(guess))));
    Wide out = Sample8(table[guess], uv.u32, uv.v32, upper);
    int left = drawn & ~lanes;
    while (left) {
        const int32_t other = entry(__builtin_ctz(uint32_t(left)));
        lanes = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(indices, _mm256_set1_epi32(other)))) & left;
        left &= ~lanes;
        Wide more = Sample8(table[other], uv.u32, uv.v32, upper);
        __m256i mask = LaneMask(lanes);
        out.lo = _mm256_blendv_epi8(out.lo, more.lo, _mm256_unpacklo_epi32(mask, mask));
        out.hi = _mm256_blendv_epi8(out.hi, more.hi, _mm256_unpackhi_epi32(mask, mask));
    }
    return out;
}

// One vector of four values of each of the eight queued pixels (that of pixel j at
// values[j].*vector) turned into four vectors of eight pixels each: value 0, 1, 2 and 3.
KX_AVX2 inline void Transpose(const PixelQueue::Values* values, __m128 PixelQueue::Values::*vector, __m256* out) {
    auto p = [&](int j) { return values[j].*vector; };
    __m256 r0 = _mm256_set_m128(p(4), p(0)), r1 = _mm256_set_m128(p(5), p(1));
    __m256 r2 = _mm256_set_m128(p(6), p(2)), r3 = _mm256_set_m128(p(7), p(3));
    __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
    __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
    out[0] = _mm256_shuffle_ps(t0, t1, 0x44);
    out[1] = _mm256_shuffle_ps(t0, t1, 0xEE);
    out[2] = _mm256_shuffle_ps(t2, t3, 0x44);
    out[3] = _mm256_shuffle_ps(t2, t3, 0xEE);
}

// The general span's footprint refreshes along four pixels: a refresh at the first drawn
// pixel of a row and at each drawn pixel four or more after the last. Entry
// (age - 1) << 8 | rowStarts << 4 | drawn, age (held at 4) being pixels since the last
// refresh; the bits refreshed, and (the age left - 1) << 4.
constexpr std::array<uint8_t, 1024> MakeRefreshTable() {
    std::array<uint8_t, 1024> table{};
    for (int entry = 0; entry < 1024; ++entry) {
        int age = (entry >> 8) + 1, refresh = 0;
        for (int j = 0; j < 4; ++j) {
            if (entry >> (4 + j) & 1) age = 4;
            const bool now = (entry >> j & 1) && age >= 4;
            refresh |= int(now) << j;
            age = now ? 1 : std::min(age + 1, 4);
        }
        table[size_t(entry)] = uint8_t(refresh | (age - 1) << 4);
    }
    return table;
}
constexpr std::array<uint8_t, 1024> kRefreshes = MakeRefreshTable();

// For refresh bits with at most four set: the lane of each set bit in turn, a byte each.
constexpr std::array<uint32_t, 256> MakeRefreshLanes() {
    std::array<uint32_t, 256> table{};
    for (int bits = 0; bits < 256; ++bits) {
        uint32_t lanes = 0;
        for (int j = 0, n = 0; j < 8 && n < 4; ++j)
            if (bits >> j & 1) lanes |= uint32_t(j) << (8 * n++);
        table[size_t(bits)] = lanes;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kRefreshLanes = MakeRefreshLanes();

// Four bits per lane: the rank among the refresh bits (two bits, so at most four) of the
// last refresh at or before the lane.
constexpr std::array<uint32_t, 256> MakeRefreshRanks() {
    std::array<uint32_t, 256> table{};
    for (int bits = 0; bits < 256; ++bits) {
        uint32_t ranks = 0;
        for (int j = 0, seen = 0; j < 8; ++j) {
            seen += bits >> j & 1;
            ranks |= uint32_t((seen - 1) & 3) << (4 * j);
        }
        table[size_t(bits)] = ranks;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kRefreshRanks = MakeRefreshRanks();

// Lane j of v, for a j known only at run time.
KX_AVX2 inline int32_t LaneOf(__m256i v, int j) {
    return _mm256_cvtsi256_si32(_mm256_permutevar8x32_epi32(v, _mm256_set1_epi32(j)));
}

// The stages of ShadeGroup, each inlined into it.

// Depth values of the eight pixels, as the depth buffer holds them.
[[gnu::always_inline]] KX_AVX2 inline __m256i DepthValues(__m256 z) {
    const __m256 one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps(), depthScale = _mm256_set1_ps(65535.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    return _mm256_cvttps_epi32(
        _mm256_add_ps(_mm256_mul_ps(_mm256_min_ps(_mm256_max_ps(z, zero), one), depthScale), half));
}

// The queued pixels passing the depth test, a bit each.
[[gnu::always_inline]] KX_AVX2 inline int DepthTest(const PixelQueue& q, uint32_t depthFunc, int count,
                                                    uint32_t rowStarts, __m256i zi) {
    __m256i stored;
    const uint16_t* depth = q.depth;
    const __m256i at = q.depthAt;
    if (count == 8 && (rowStarts >> 1) == 0) {
        // One run of pixels side by side: one load.
        stored =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + _mm256_cvtsi256_si32(at))));
    } else if (count == 8) {
        stored = _mm256_setr_epi32(depth[_mm256_extract_epi32(at, 0)], depth[_mm256_extract_epi32(at, 1)],
                                   depth[_mm256_extract_epi32(at, 2)], depth[_mm256_extract_epi32(at, 3)],
                                   depth[_mm256_extract_epi32(at, 4)], depth[_mm256_extract_epi32(at, 5)],
                                   depth[_mm256_extract_epi32(at, 6)], depth[_mm256_extract_epi32(at, 7)]);
    } else {
        alignas(32) int32_t part[8] = {};
        for (int j = 0; j < count; ++j) part[j] = depth[LaneOf(at, j)];
        stored = _mm256_load_si256(reinterpret_cast<const __m256i*>(part));
    }
    __m256i pass = DepthPasses8(depthFunc, zi, stored);
    return _mm256_movemask_ps(_mm256_castsi256_ps(pass));
}

// As in the general span: along each row, footprints at the first drawn pixel, then at
// the first drawn pixel four or more pixels after the last; pixels in between keep
// the levels last picked in their row.
// Four pixels at a time from a table (lanes past the count are neither drawn nor row
// starts; the age they leave matters not, as the next pixel after a group cut short
// starts a row). Returns the refresh bits and sets the age left.
[[gnu::always_inline]] inline int Refreshes(int ageIn, uint32_t rowStarts, int bits, int* age) {
    const uint8_t first = kRefreshes[(ageIn - 1) << 8 | (rowStarts & 15) << 4 | (bits & 15)];
    const uint8_t second = kRefreshes[(first >> 4) << 8 | (rowStarts >> 4) << 4 | bits >> 4];
    *age = (second >> 4) + 1;
    return (first & 15) | (second & 15) << 4;
}

// Each pixel's entries of the stages' level tables, picked where the footprints are
// refreshed and carried along the rows from there; `index` comes in holding the levels
// carried in from the group before.
[[gnu::always_inline]] KX_AVX2 inline void RefreshLevels(const PixelQueue& q, int count, int refresh,
                                                         const Uv8 (&uv)[2], __m256 w, __m256i (&index)[2]) {
    const Setup3D& setup = *q.setup;
    const SpanPlan::StagePlan* stages = setup.plan.stages;
    // The pixel whose footprint each pixel takes: the last refresh at or before it, its
    // bit's position read from the exponent of the refresh bits up to it as a float. None
    // there: the levels carried in.
    const __m256i upTo = _mm256_and_si256(_mm256_set1_epi32(refresh), _mm256_setr_epi32(1, 3, 7, 15, 31, 63, 127, 255));
    const __m256i carriedIn = _mm256_cmpeq_epi32(upTo, _mm256_setzero_si256());
    if (refresh && q.paired && __builtin_popcount(uint32_t(refresh)) <= 4) {
        // Both stages at once: the refreshing pixels gathered into lanes 0 to 3 for the
        // first stage and again into 4 to 7 for the second; each pixel takes the lane of its
        // source's rank among them.
        const __m256i lanes = _mm256_cvtepu8_epi32(_mm_set1_epi32(int32_t(kRefreshLanes[refresh])));
        const __m256i slot = _mm256_permutevar8x32_epi32(q.slots, lanes);
        auto plane = [&](int first, int second) KX_AVX2 {
            return _mm256_blend_ps(_mm256_permutevar8x32_ps(q.planes[first], slot),
                                   _mm256_permutevar8x32_ps(q.planes[second], slot), 0xF0);
        };
        auto byStage = [&](__m256 first, __m256 second) KX_AVX2 {
            return _mm256_blend_ps(_mm256_permutevar8x32_ps(first, lanes), _mm256_permutevar8x32_ps(second, lanes),
                                   0xF0);
        };
        const FootprintPlanes planes = {plane(PixelQueue::kU0, PixelQueue::kU1),
                                        plane(PixelQueue::kU0y, PixelQueue::kU1y),
                                        plane(PixelQueue::kV0, PixelQueue::kV1),
                                        plane(PixelQueue::kV0y, PixelQueue::kV1y),
                                        _mm256_permutevar8x32_ps(q.planes[PixelQueue::kQx], slot),
                                        _mm256_permutevar8x32_ps(q.planes[PixelQueue::kQy], slot)};
        const __m256 m2 = Footprints(planes, byStage(uv[0].u, uv[1].u), byStage(uv[0].v, uv[1].v),
                                     _mm256_permutevar8x32_ps(w, lanes), q.pairedSizeU, q.pairedSizeV);
        const __m256i picked = LevelIndices(q.pairedRange, m2);
        const __m256i rank = _mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(int32_t(kRefreshRanks[refresh])),
                                                                _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28)),
                                              _mm256_set1_epi32(3));
        index[0] = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(picked, rank), index[0], carriedIn);
        index[1] = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(picked, _mm256_add_epi32(rank, _mm256_set1_epi32(4))),
                                      index[1], carriedIn);
    } else if (refresh && (q.lod[0] || q.lod[1])) {
        const __m256i source = _mm256_sub_epi32(_mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(upTo)), 23),
                                                _mm256_set1_epi32(127));
        auto plane = [&](int k) KX_AVX2 { return _mm256_permutevar8x32_ps(q.planes[k], q.slots); };
        for (int s = 0; s < 2; ++s) {
            if (!q.lod[s]) continue;
            const int u = s == 0 ? PixelQueue::kU0 : PixelQueue::kU1;
            const FootprintPlanes planes = {plane(u),     plane(u + 1),           plane(u + 2),
                                            plane(u + 3), plane(PixelQueue::kQx), plane(PixelQueue::kQy)};
            const __m256 m2 = Footprints(planes, uv[s].u, uv[s].v, w, q.sizeU[s], q.sizeV[s]);
            __m256i picked;
            if (!q.biased[s]) {
                picked = LevelIndices(q.range[s], m2);
            } else {
                alignas(32) float m2s[8];
                alignas(32) int32_t each[8] = {};
                _mm256_store_ps(m2s, m2);
                const SpanPlan::StagePlan& st = stages[s];
                for (int j = 0; j < count; ++j)
                    if (refresh >> j & 1)
                        each[j] =
                            int32_t(PickLevel(st, setup.mips[s], setup.draw.stages[s], m2s[j]) - &st.levels[0][0]);
                picked = _mm256_load_si256(reinterpret_cast<const __m256i*>(each));
            }
            index[s] = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(picked, source), index[s], carriedIn);
        }
    }
}

// Channel() of the four diffuse channels (b, g, r, a), widened from ARGB pixels.
[[gnu::always_inline]] KX_AVX2 inline Wide DiffuseColours(const __m256 (&colour8)[4], __m256 w) {
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256i interleave = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5,
                                                9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    __m256i cb = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(colour8[0], w), half));
    __m256i cg = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(colour8[1], w), half));
    __m256i cr = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(colour8[2], w), half));
    __m256i ca = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(colour8[3], w), half));
    __m256i planar = _mm256_packus_epi16(_mm256_packs_epi32(cb, cg), _mm256_packs_epi32(cr, ca));
    return Widen(_mm256_shuffle_epi8(planar, interleave));
}

// The two stages' texels modulating the colour before each: ARGB pixels.
[[gnu::always_inline]] KX_AVX2 inline __m256i Combine(const Wide& tex0, const Wide& tex1, const Wide& diffuse,
                                                      bool secondByDiffuse) {
    Wide current = {Mul8y(tex0.lo, diffuse.lo), Mul8y(tex0.hi, diffuse.hi)};
    current = {Mul8y(tex1.lo, secondByDiffuse ? diffuse.lo : current.lo),
               Mul8y(tex1.hi, secondByDiffuse ? diffuse.hi : current.hi)};
    return _mm256_packus_epi16(current.lo, current.hi);
}

// Stores (or blends in place) the drawn pixels and their depths.
[[gnu::always_inline]] KX_AVX2 inline void WritePixels(const PixelQueue& q, const SpanPlan& plan, uint32_t rowStarts,
                                                       int drawn, __m256i result, __m256i zi) {
    const bool write = plan.write;
    // Blending in place: opaque pixels blend to themselves, so only groups with some
    // translucent pixel take the blender.
    const __m256i alphaMask = _mm256_set1_epi32(int32_t(0xFF000000u));
    const bool blend = plan.output == SpanPlan::kBlendInPlace &&
                       _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(result, alphaMask), alphaMask)) != -1;
    if (!blend && (rowStarts >> 1) == 0) {
        // One run of pixels side by side.
        uint32_t* run = reinterpret_cast<uint32_t*>(q.pixels + _mm256_cvtsi256_si32(q.pixelAt));
        if (drawn == 0xFF) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(run), result);
            if (write)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(q.depth + _mm256_cvtsi256_si32(q.depthAt)),
                                 _mm_packus_epi32(_mm256_castsi256_si128(zi), _mm256_extracti128_si256(zi, 1)));
            return;
        }
        _mm256_maskstore_epi32(reinterpret_cast<int*>(run), LaneMask(drawn), result);
        if (!write) return;
    }
    const bool stored = !blend && (rowStarts >> 1) == 0;
    alignas(32) int32_t pixelAt[8], depthAt[8];
    alignas(32) uint32_t out[8], zo[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(pixelAt), q.pixelAt);
    _mm256_store_si256(reinterpret_cast<__m256i*>(depthAt), q.depthAt);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out), result);
    _mm256_store_si256(reinterpret_cast<__m256i*>(zo), zi);
    if (drawn == 0xFF && !blend) {
        // A whole group, as most are: no search for the drawn pixels.
        for (int j = 0; j < 8; ++j) {
            if (write) q.depth[depthAt[j]] = uint16_t(zo[j]);
            *reinterpret_cast<uint32_t*>(q.pixels + pixelAt[j]) = out[j];
        }
        return;
    }
    for (int bits = drawn; bits; bits &= bits - 1) {
        const int j = __builtin_ctz(uint32_t(bits));
        if (write) q.depth[depthAt[j]] = uint16_t(zo[j]);
        if (stored) continue;
        uint32_t* pixel = reinterpret_cast<uint32_t*>(q.pixels + pixelAt[j]);
        if (blend)
            plan.blender(pixel, out + j, 1);
        else
            *pixel = out[j];
    }
}

// Shades the waiting pixels and empties the queue. Written into the queueing loop where
// groups fill (most of them), saving a call per group; ShadeQueue below for the rest.
[[gnu::always_inline]] KX_AVX2 inline void ShadeGroup(PixelQueue& q) {
    const int count = q.count;
    if (count == 0) return;
    const Setup3D& setup = *q.setup;
    const SpanPlan& plan = setup.plan;
    const SpanPlan::StagePlan* stages = plan.stages;
    const __m256 one = _mm256_set1_ps(1.0f);
    const uint32_t rowStarts = q.rowStarts;
    q.count = 0;
    q.rowStarts = 0;
    __m256 zquv8[4], uv18[4], colour8[4];  // z, q, U, V; U1, V1; b, g, r, a
    Transpose(q.values, &PixelQueue::Values::zquv, zquv8);
    const __m256i zi = DepthValues(zquv8[0]);
    const int queued = (1 << count) - 1;
    int drawn = queued;
    if (plan.test) drawn &= DepthTest(q, setup.depthFunc, count, rowStarts, zi);
    // Worked out as if every queued pixel passed the depth test, as nearly all do, so that
    // the levels and texels need not wait for the depth reads; again where some failed.
    int age;
    int refresh = Refreshes(q.age, rowStarts, queued, &age);
    if (drawn != queued) [[unlikely]] {
        refresh = Refreshes(q.age, rowStarts, drawn, &age);
        if (drawn == 0) {
            q.age = age;
            return;
        }
    }
    q.age = age;
    Transpose(q.values, &PixelQueue::Values::uv1, uv18);
    Transpose(q.values, &PixelQueue::Values::colour, colour8);
    const __m256 w = _mm256_div_ps(one, zquv8[1]);
    const Uv8 uv[2] = {MakeUv8(_mm256_mul_ps(zquv8[2], w), _mm256_mul_ps(zquv8[3], w)),
                       MakeUv8(_mm256_mul_ps(uv18[0], w), _mm256_mul_ps(uv18[1], w))};
    const int32_t guess[2] = {q.level[0], q.level[1]};
    __m256i index[2] = {_mm256_set1_epi32(guess[0]), _mm256_set1_epi32(guess[1])};
    RefreshLevels(q, count, refresh, uv, w, index);
    q.level[0] = _mm256_extract_epi32(index[0], 7);
    q.level[1] = _mm256_extract_epi32(index[1], 7);
    const Wide diffuse = DiffuseColours(colour8, w);
    // Pixels failing the depth test are sampled too (their levels are as valid), and left
    // unwritten.
    const Wide tex0 = StageTexels(&stages[0].levels[0][0], index[0], uv[0], queued, guess[0]);
    const Wide tex1 = StageTexels(&stages[1].levels[0][0], index[1], uv[1], queued, guess[1]);
    WritePixels(q, plan, rowStarts, drawn, Combine(tex0, tex1, diffuse, stages[1].byDiffuse), zi);
}

[[gnu::noinline]] KX_AVX2 void ShadeQueue(PixelQueue& q) { ShadeGroup(q); }

// Puts the rows of one triangle into the queue, shading each group of eight as it fills.
KX_AVX2 void QueueRows(const StagedSpanSetup& ss, const SpanRow* rows, int rowCount) {
    PixelQueue& q = tQueue;
    const Setup3D& setup = *ss.s;
    if (q.setup != &setup) {
        ShadeQueue(q);
        StartQueue(q, setup);
    }
    const Target& target = setup.draw.target;
    // The triangle's footprint planes in the next slot: the pixels waiting are at most
    // seven, from the seven triangles before at most, so the slot is free.
    const int slot = q.nextSlot;
    q.nextSlot = (slot + 1) & 7;
    const float planes[PixelQueue::kPlanes] = {ss.dU[0],   ss.dUdy[0], ss.dV[0],   ss.dVdy[0], ss.dU[1],
                                               ss.dUdy[1], ss.dV[1],   ss.dVdy[1], ss.dq,      ss.dqdy};
    const __m256 inSlot =
        _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(slot)));
    for (int k = 0; k < PixelQueue::kPlanes; ++k)
        q.planes[k] = _mm256_blendv_ps(q.planes[k], _mm256_set1_ps(planes[k]), inSlot);
    for (int r = 0; r < rowCount; ++r) {
        const int64_t y = rows[r].y, x0 = rows[r].x0;
        const int n = rows[r].n;
        const int32_t rowAt = int32_t(y * target.pitch + x0 * 4);
        const int32_t depthRowAt = setup.depth ? int32_t(y * setup.depthPitch + x0) : 0;
        // The row's pixels and depths are fetched while the pixels before are shaded:
        // triangles of a draw land all over the screen, so they are seldom in the nearest
        // cache.
        _mm_prefetch(reinterpret_cast<const char*>(q.pixels + rowAt), _MM_HINT_T0);
        if (setup.depth) _mm_prefetch(reinterpret_cast<const char*>(q.depth + depthRowAt), _MM_HINT_T0);
        // A pixel already waiting is shaded before it is drawn again.
        if (q.count > 0) {
            const __m256i at = q.pixelAt;
            const __m256i inRow = _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(rowAt), at),
                                                      _mm256_cmpgt_epi32(_mm256_set1_epi32(rowAt + 4 * n), at));
            if (_mm256_movemask_ps(_mm256_castsi256_ps(inRow)) & ((1 << q.count) - 1)) ShadeQueue(q);
        }
        // v + dx * fx + dy * fy, as the general span starts each value, then stepped pixel
        // by pixel.
        const __m128 fx = _mm_set1_ps(float(x0) - ss.x0), fy = _mm_set1_ps(float(y) - ss.y0);
        auto start = [&](__m128 v, __m128 dx, __m128 dy) {
            return _mm_add_ps(_mm_add_ps(v, _mm_mul_ps(dx, fx)), _mm_mul_ps(dy, fy));
        };
        __m128 zquv = start(ss.zquv, ss.zquvDx, ss.zquvDy), uv1 = start(ss.uv1, ss.uv1Dx, ss.uv1Dy);
        __m128 colour = start(ss.colour, ss.colourDx, ss.colourDy);
        q.rowStarts |= 1u << q.count;
        for (int i = 0; i < n;) {
            const int c = q.count, take = std::min(n - i, 8 - c);
            // Where lanes c on go, and their slot; those past `take` are written over later.
            const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
            const __m256i fromC = _mm256_cmpgt_epi32(lane, _mm256_set1_epi32(c - 1));
            const __m256i pixelAt =
                _mm256_add_epi32(_mm256_set1_epi32(rowAt + 4 * (i - c)), _mm256_slli_epi32(lane, 2));
            const __m256i depthAt = _mm256_add_epi32(_mm256_set1_epi32(depthRowAt + i - c), lane);
            q.pixelAt = _mm256_blendv_epi8(q.pixelAt, pixelAt, fromC);
            q.depthAt = _mm256_blendv_epi8(q.depthAt, depthAt, fromC);
            q.slots = _mm256_blendv_epi8(q.slots, _mm256_set1_epi32(slot), fromC);
            PixelQueue::Values* values = &q.values[c];
            for (int k = 0; k < take; ++k, ++values) {
                values->zquv = zquv;
                values->uv1 = uv1;
                values->colour = colour;
                zquv = _mm_add_ps(zquv, ss.zquvDx);
                uv1 = _mm_add_ps(uv1, ss.uv1Dx);
                colour = _mm_add_ps(colour, ss.colourDx);
            }
            i += take;
            q.count = c + take;
            if (q.count == 8) ShadeGroup(q);
        }
    }
}

}  // namespace

bool WideSpanApplies(const Setup3D& s) {
    const SpanPlan& plan = s.plan;
    if (!HaveAvx2() || s.draw.stageCount != 2 || plan.output == SpanPlan::kComposite || plan.alphaTest ||
        !plan.needs.gouraud || plan.needs.specular)
        return false;
    // The queue holds where pixels go as 32-bit offsets.
    const Target& t = s.draw.target;
    const int64_t kOffsets = int64_t(1) << 31;
    if (t.pitch <= 0 || int64_t(t.pitch) * t.bottom >= kOffsets || int64_t(s.depthPitch) * t.bottom >= kOffsets)
        return false;
    for (int i = 0; i < 2; ++i) {
        const SpanPlan::StagePlan& st = plan.stages[i];
        const MipChain& mc = s.mips[i];
        if (!st.textured || !st.modulatesTexture || st.set != i || !mc.masked) return false;
        for (int l = mc.firstLevel; l < mc.count; ++l)
            for (const SpanLevel& level : st.levels[l])
                if (!level.fourWide) return false;
    }
    return true;
}

void DrawWideSpans(const StagedSpanSetup& ss, const SpanRow* rows, int count) { QueueRows(ss, rows, count); }

KX_AVX2 void MakeWideSpanSetup(const Setup3D& s, const ScreenVertex* const* v, const float* xs, const float* ys,
                               StagedSpanSetup* out) {
    StagedSpanSetup& ss = *out;
    ss.s = &s;
    double x1 = xs[1] - xs[0], y1 = ys[1] - ys[0], x2 = xs[2] - xs[0], y2 = ys[2] - ys[0];
    double inv = 1.0 / (x1 * y2 - x2 * y1);
    const __m256d X1 = _mm256_set1_pd(x1), Y1 = _mm256_set1_pd(y1), X2 = _mm256_set1_pd(x2), Y2 = _mm256_set1_pd(y2);
    const __m256d inverse = _mm256_set1_pd(inv);
    // Each vertex's z, q, U, V; U1, V1 (twice); colour b, g, r, a.
    __m128 values[3][3];
    for (int k = 0; k < 3; ++k) {
        const float* f = &v[k]->z;
        const __m128 zq = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(f + kZ)));
        const __m128 uv = _mm_loadu_ps(f + kA + kAttrTex);
        const __m128 argb = _mm_loadu_ps(f + kA + kAttrDiffuse);
        values[k][0] = _mm_movelh_ps(zq, uv);
        values[k][1] = _mm_movehl_ps(uv, uv);
        values[k][2] = _mm_shuffle_ps(argb, argb, _MM_SHUFFLE(0, 1, 2, 3));
    }
    // PlanesOf's sums, in doubles.
    __m128 plane[3][3];  // [value][v, dx, dy]
    for (int i = 0; i < 3; ++i) {
        const __m256d a0 = _mm256_cvtps_pd(values[0][i]);
        const __m256d d1 = _mm256_sub_pd(_mm256_cvtps_pd(values[1][i]), a0);
        const __m256d d2 = _mm256_sub_pd(_mm256_cvtps_pd(values[2][i]), a0);
        plane[i][0] = _mm256_cvtpd_ps(a0);
        plane[i][1] =
            _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(d1, Y2), _mm256_mul_pd(d2, Y1)), inverse));
        plane[i][2] =
            _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(d2, X1), _mm256_mul_pd(d1, X2)), inverse));
    }
    const __m128 low = _mm_castsi128_ps(_mm_set_epi32(0, 0, -1, -1));
    ss.zquv = plane[0][0];
    ss.zquvDx = plane[0][1];
    ss.zquvDy = plane[0][2];
    ss.uv1 = _mm_and_ps(plane[1][0], low);
    ss.uv1Dx = _mm_and_ps(plane[1][1], low);
    ss.uv1Dy = _mm_and_ps(plane[1][2], low);
    ss.colour = plane[2][0];
    ss.colourDx = plane[2][1];
    ss.colourDy = plane[2][2];
    alignas(16) float dx[2][4], dy[2][4];
    for (int i = 0; i < 2; ++i) {
        _mm_store_ps(dx[i], plane[i][1]);
        _mm_store_ps(dy[i], plane[i][2]);
    }
    ss.dU[0] = dx[0][2], ss.dV[0] = dx[0][3], ss.dUdy[0] = dy[0][2], ss.dVdy[0] = dy[0][3];
    ss.dU[1] = dx[1][0], ss.dV[1] = dx[1][1], ss.dUdy[1] = dy[1][0], ss.dVdy[1] = dy[1][1];
    ss.dq = dx[0][1];
    ss.dqdy = dy[0][1];
    ss.x0 = xs[0];
    ss.y0 = ys[0];
}

void FinishTriangles3D() {
    PixelQueue& q = tQueue;
    if (q.count > 0) ShadeQueue(q);
    q.setup = nullptr;
}

}  // namespace gfx
