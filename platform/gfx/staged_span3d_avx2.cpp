// The staged span eight pixels at a time, on processors with AVX2, for the set-up terrains
// and detail-textured meshes draw most: two wrapped power-of-two textures of up to 256
// texels a side, each modulating the colour before it, Gouraud shaded, stored or blended by
// source alpha in place. Values start and step exactly as the general span's do, so every
// lane holds the bits it would hold; texels come by gathers, and the blends run on 16-bit
// lanes with pixel_ops' rounding.

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "platform/gfx/shade3d.h"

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
[[gnu::always_inline]] KX_AVX2 inline Wide Sample8(const SpanLevel& level, __m256i u, __m256i v) {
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
        __m256i top47 = _mm256_i32gather_epi64(pairs, _mm256_extracti128_si256(at0, 1), 4);
        __m256i bottom03 = _mm256_i32gather_epi64(pairs, _mm256_castsi256_si128(at1), 4);
        __m256i bottom47 = _mm256_i32gather_epi64(pairs, _mm256_extracti128_si256(at1, 1), 4);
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

// The texels of one stage for the drawn pixels of a group. The group's pixels fall into up
// to three runs, split where footprints were refreshed: bit j of runLanes[r] is set where
// pixel j is drawn and samples level[r].
KX_AVX2 inline Wide StageTexels(const SpanLevel* const* level, const int* runLanes, int runs, const Uv8& uv,
                                int drawn) {
    if ((uv.exact & drawn) != drawn) {
        // Coordinates beyond 32 bits: Texel16 pixel by pixel, as the four-pixel span does.
        alignas(32) float uFixed[8], vFixed[8];
        _mm256_store_ps(uFixed, uv.uFixed);
        _mm256_store_ps(vFixed, uv.vFixed);
        __m128i t[8];
        for (int j = 0; j < 8; ++j) {
            t[j] = _mm_setzero_si128();
            for (int r = 0; r < runs; ++r)
                if (runLanes[r] >> j & 1)
                    t[j] = Texel16(level[r]->choice, true, int64_t(uFixed[j]), int64_t(vFixed[j]));
        }
        return {_mm256_set_m128i(_mm_unpacklo_epi64(t[4], t[5]), _mm_unpacklo_epi64(t[0], t[1])),
                _mm256_set_m128i(_mm_unpacklo_epi64(t[6], t[7]), _mm_unpacklo_epi64(t[2], t[3]))};
    }
    int first = 0;
    while (runLanes[first] == 0) ++first;
    Wide out = Sample8(*level[first], uv.u32, uv.v32);
    for (int r = first + 1; r < runs; ++r) {
        if (runLanes[r] == 0 || level[r] == level[first]) continue;
        Wide other = Sample8(*level[r], uv.u32, uv.v32);
        __m256i mask = LaneMask(runLanes[r]);
        out.lo = _mm256_blendv_epi8(out.lo, other.lo, _mm256_unpacklo_epi32(mask, mask));
        out.hi = _mm256_blendv_epi8(out.hi, other.hi, _mm256_unpackhi_epi32(mask, mask));
    }
    return out;
}

// Four vectors of four values (pixels j and j + 4 side by side) turned into four vectors
// of eight pixels each: value 0, 1, 2 and 3.
KX_AVX2 inline void Transpose(const __m128* p, __m256* out) {
    __m256 r0 = _mm256_set_m128(p[4], p[0]), r1 = _mm256_set_m128(p[5], p[1]);
    __m256 r2 = _mm256_set_m128(p[6], p[2]), r3 = _mm256_set_m128(p[7], p[3]);
    __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
    __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
    out[0] = _mm256_shuffle_ps(t0, t1, 0x44);
    out[1] = _mm256_shuffle_ps(t0, t1, 0xEE);
    out[2] = _mm256_shuffle_ps(t2, t3, 0x44);
    out[3] = _mm256_shuffle_ps(t2, t3, 0xEE);
}

// Both stages' levels at two pixels at once, as PickLevelPair and PickLevel pick them one
// pixel at a time, for unbiased chains: the footprint sums on lanes dx0, dy0, dx1, dy1 of
// each pixel, then the level and filter on the lanes that hold each stage's result.
struct LevelPicker {
    __m256 footprintU, footprintV, footprintQ, sizeU, sizeV;
    __m256i first, last, mipmapped, minLinear, magLinear;
    const SpanLevel* table[2];  // each stage's levels[0][0]
};

KX_AVX2 inline LevelPicker MakeLevelPicker(const StagedSpanSetup& ss) {
    const Setup3D& setup = *ss.s;
    const SpanPlan& plan = setup.plan;
    LevelPicker p;
    p.footprintU = _mm256_set_m128(ss.footprintU, ss.footprintU);
    p.footprintV = _mm256_set_m128(ss.footprintV, ss.footprintV);
    p.footprintQ = _mm256_set_m128(ss.footprintQ, ss.footprintQ);
    p.sizeU = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(plan.sizeU));
    p.sizeV = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(plan.sizeV));
    int32_t first[2], last[2], mip[2], minLinear[2], magLinear[2];
    for (int s = 0; s < 2; ++s) {
        const MipChain& mc = setup.mips[s];
        const Sampler& sampler = setup.draw.stages[s].sampler;
        first[s] = mc.firstLevel;
        last[s] = mc.count - 1;
        mip[s] = mc.mipmapped ? -1 : 0;
        minLinear[s] = sampler.minFilter >= kFilterLinear;
        magLinear[s] = sampler.magFilter >= kFilterLinear;
        p.table[s] = &plan.stages[s].levels[0][0];
    }
    // Stage 0 in lanes 0 and 4, stage 1 in lanes 2 and 6.
    p.first = _mm256_setr_epi32(first[0], 0, first[1], 0, first[0], 0, first[1], 0);
    p.last = _mm256_setr_epi32(last[0], 0, last[1], 0, last[0], 0, last[1], 0);
    p.mipmapped = _mm256_setr_epi32(mip[0], 0, mip[1], 0, mip[0], 0, mip[1], 0);
    p.minLinear = _mm256_setr_epi32(minLinear[0], 0, minLinear[1], 0, minLinear[0], 0, minLinear[1], 0);
    p.magLinear = _mm256_setr_epi32(magLinear[0], 0, magLinear[1], 0, magLinear[0], 0, magLinear[1], 0);
    return p;
}

// Levels at pixels j1 and j2 (the same pixel twice when there is one): [0] and [1] for
// j1's stages, [2] and [3] for j2's.
KX_AVX2 inline void PickLevels(const LevelPicker& p, const Uv8& uv0, const Uv8& uv1, __m256 w, int j1, int j2,
                               const SpanLevel** out) {
    const __m256i pixel = _mm256_setr_epi32(j1, j1, j1, j1, j2, j2, j2, j2);
    __m256 u = _mm256_blend_ps(_mm256_permutevar8x32_ps(uv0.u, pixel), _mm256_permutevar8x32_ps(uv1.u, pixel), 0xCC);
    __m256 v = _mm256_blend_ps(_mm256_permutevar8x32_ps(uv0.v, pixel), _mm256_permutevar8x32_ps(uv1.v, pixel), 0xCC);
    __m256 wj = _mm256_permutevar8x32_ps(w, pixel);
    __m256 du = _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(p.footprintU, _mm256_mul_ps(u, p.footprintQ)), wj), p.sizeU);
    __m256 dv = _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(p.footprintV, _mm256_mul_ps(v, p.footprintQ)), wj), p.sizeV);
    __m256 sum = _mm256_add_ps(_mm256_mul_ps(du, du), _mm256_mul_ps(dv, dv));
    __m256 m2 = _mm256_max_ps(_mm256_shuffle_ps(sum, sum, 0xF5), sum);
    m2 = _mm256_min_ps(m2, _mm256_set1_ps(1e30f));
    // Log2Floor(2 m2) >> 1 from the exponent, held to the chain where it is mipmapped.
    __m256i bits = _mm256_castps_si256(_mm256_mul_ps(_mm256_set1_ps(2.0f), m2));
    __m256i log2 = _mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(0xFF)),
                                    _mm256_set1_epi32(127));
    __m256i level = _mm256_add_epi32(_mm256_srai_epi32(log2, 1), p.first);
    level = _mm256_min_epi32(_mm256_max_epi32(level, p.first), p.last);
    __m256i chosen =
        _mm256_and_si256(p.mipmapped, _mm256_castps_si256(_mm256_cmp_ps(m2, _mm256_setzero_ps(), _CMP_GT_OQ)));
    level = _mm256_blendv_epi8(p.first, level, chosen);
    __m256i minified = _mm256_castps_si256(_mm256_cmp_ps(m2, _mm256_set1_ps(1.0f), _CMP_GT_OQ));
    __m256i linear = _mm256_blendv_epi8(p.magLinear, p.minLinear, minified);
    alignas(32) int32_t index[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), _mm256_add_epi32(_mm256_slli_epi32(level, 1), linear));
    out[0] = p.table[0] + index[0];
    out[1] = p.table[1] + index[2];
    out[2] = p.table[0] + index[4];
    out[3] = p.table[1] + index[6];
}

KX_AVX2 void DrawRows(const StagedSpanSetup& ss, const SpanRow* rows, int rowCount) {
    const Setup3D& setup = *ss.s;
    const SpanPlan& plan = setup.plan;
    const Target& target = setup.draw.target;
    const SpanPlan::StagePlan* stages = plan.stages;
    const bool test = plan.test, write = plan.write;
    const bool lod0 = stages[0].lodNeeded, lod1 = stages[1].lodNeeded, paired = lod0 && lod1;
    const bool secondByDiffuse = stages[1].byDiffuse;
    const bool blending = plan.output == SpanPlan::kBlendInPlace;
    const bool unbiasedPair = paired && setup.mips[0].lodBias == 0.0f && setup.mips[1].lodBias == 0.0f;
    const LevelPicker picker = MakeLevelPicker(ss);
    const __m256 one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps(), depthScale = _mm256_set1_ps(65535.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    // Bytes b0 b1 b2 b3 g0 .. a3 of each half to b0 g0 r0 a0 b1 ..: four ARGB pixels.
    const __m256i interleave = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5,
                                                9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    for (int r = 0; r < rowCount; ++r) {
        const int64_t y = rows[r].y, x0 = rows[r].x0;
        const int n = rows[r].n;
        uint32_t* row = reinterpret_cast<uint32_t*>(target.pixels + size_t(y) * target.pitch) + x0;
        uint16_t* depthRow = setup.depth ? setup.depth + size_t(y) * setup.depthPitch + x0 : nullptr;
        // v + dx * fx + dy * fy, as the general span starts each value.
        const __m128 fx = _mm_set1_ps(float(x0) - ss.x0), fy = _mm_set1_ps(float(y) - ss.y0);
        auto start = [&](__m128 v, __m128 dx, __m128 dy) {
            return _mm_add_ps(_mm_add_ps(v, _mm_mul_ps(dx, fx)), _mm_mul_ps(dy, fy));
        };
        __m128 zquv = start(ss.zquv, ss.zquvDx, ss.zquvDy), uv1 = start(ss.uv1, ss.uv1Dx, ss.uv1Dy);
        __m128 colour = start(ss.colour, ss.colourDx, ss.colourDy);
        const SpanLevel* level[2] = {stages[0].first, stages[1].first};
        int footprintAge = 4;
        for (int i = 0; i < n; i += 8) {
            const int lanes = std::min(8, n - i);
            __m128 a[8], b[8], c[8];
            Step4(zquv, ss.zquvDx, a);
            Step4(zquv, ss.zquvDx, a + 4);
            Step4(uv1, ss.uv1Dx, b);
            Step4(uv1, ss.uv1Dx, b + 4);
            Step4(colour, ss.colourDx, c);
            Step4(colour, ss.colourDx, c + 4);
            __m256 zquv8[4], uv18[4], colour8[4];  // z, q, U, V; U1, V1; b, g, r, a
            Transpose(a, zquv8);
            __m256i zi = _mm256_cvttps_epi32(
                _mm256_add_ps(_mm256_mul_ps(_mm256_min_ps(_mm256_max_ps(zquv8[0], zero), one), depthScale), half));
            int drawn = (1 << lanes) - 1;
            // Eight depth values are read and written where they lie within the depth buffer
            // (in the row or running into the next), those past the span written back as
            // they were.
            const bool wholeDepth = depthRow && (lanes == 8 || x0 + i + 8 <= setup.depthPitch || y + 1 < target.bottom);
            __m128i stored16 = _mm_setzero_si128();
            if (wholeDepth && (test || write))
                stored16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depthRow + i));
            if (test) {
                if (!wholeDepth) {
                    alignas(16) uint16_t part[8] = {};
                    std::memcpy(part, depthRow + i, size_t(lanes) * 2);
                    stored16 = _mm_load_si128(reinterpret_cast<const __m128i*>(part));
                }
                __m256i pass = DepthPasses8(setup.depthFunc, zi, _mm256_cvtepu16_epi32(stored16));
                drawn &= _mm256_movemask_ps(_mm256_castsi256_ps(pass));
            }
            if (drawn == 0) {
                footprintAge += lanes;
                continue;
            }
            Transpose(b, uv18);
            Transpose(c, colour8);
            const __m256 w = _mm256_div_ps(one, zquv8[1]);
            const Uv8 uv0 = MakeUv8(_mm256_mul_ps(zquv8[2], w), _mm256_mul_ps(zquv8[3], w));
            const Uv8 uv1x = MakeUv8(_mm256_mul_ps(uv18[0], w), _mm256_mul_ps(uv18[1], w));
            // Footprints at the first drawn pixel four or more pixels after the last refresh,
            // and again four or more after that one: at most twice in eight pixels.
            int due = drawn & (0xFF << std::clamp(4 - footprintAge, 0, 4));
            const int refresh1 = due ? __builtin_ctz(uint32_t(due)) : -1;
            int refresh2 = -1;
            if (refresh1 >= 0 && refresh1 + 4 < 8) {
                due = drawn & (0xFF << (refresh1 + 4));
                refresh2 = due ? __builtin_ctz(uint32_t(due)) : -1;
            }
            const int last = refresh2 >= 0 ? refresh2 : refresh1;
            footprintAge = last >= 0 ? lanes - last : footprintAge + lanes;
            const SpanLevel* runLevel[2][3] = {{level[0]}, {level[1]}};
            int runs = 1;
            if (refresh1 >= 0 && unbiasedPair) {
                const SpanLevel* picked[4];
                PickLevels(picker, uv0, uv1x, w, refresh1, refresh2 >= 0 ? refresh2 : refresh1, picked);
                runLevel[0][1] = picked[0];
                runLevel[1][1] = picked[1];
                runs = 2;
                if (refresh2 >= 0) {
                    runLevel[0][2] = picked[2];
                    runLevel[1][2] = picked[3];
                    runs = 3;
                }
                level[0] = runLevel[0][runs - 1];
                level[1] = runLevel[1][runs - 1];
            } else if (refresh1 >= 0) {
                alignas(32) float u0[8], v0[8], u1[8], v1[8], ws[8];
                _mm256_store_ps(u0, uv0.u);
                _mm256_store_ps(v0, uv0.v);
                _mm256_store_ps(u1, uv1x.u);
                _mm256_store_ps(v1, uv1x.v);
                _mm256_store_ps(ws, w);
                for (int j : {refresh1, refresh2}) {
                    if (j < 0) break;
                    if (paired) {
                        PickLevelPair(ss, u0[j], v0[j], u1[j], v1[j], ws[j], level);
                    } else {
                        if (lod0) level[0] = PickStageLevel(ss, 0, u0[j], v0[j], ws[j]);
                        if (lod1) level[1] = PickStageLevel(ss, 1, u1[j], v1[j], ws[j]);
                    }
                    runLevel[0][runs] = level[0];
                    runLevel[1][runs] = level[1];
                    ++runs;
                }
            }
            // Lanes of each run: before the first refresh, from it, from the second.
            const int before1 = (1 << (refresh1 >= 0 ? refresh1 : 8)) - 1;
            const int before2 = (1 << (refresh2 >= 0 ? refresh2 : 8)) - 1;
            const int runLanes[3] = {drawn & before1, drawn & before2 & ~before1, drawn & ~before2};
            // Channel() of the four diffuse channels, packed into ARGB pixels.
            __m256i cb = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(colour8[0], w), half));
            __m256i cg = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(colour8[1], w), half));
            __m256i cr = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(colour8[2], w), half));
            __m256i ca = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(colour8[3], w), half));
            __m256i planar = _mm256_packus_epi16(_mm256_packs_epi32(cb, cg), _mm256_packs_epi32(cr, ca));
            const Wide diffuse = Widen(_mm256_shuffle_epi8(planar, interleave));
            const Wide tex0 = StageTexels(runLevel[0], runLanes, runs, uv0, drawn);
            const Wide tex1 = StageTexels(runLevel[1], runLanes, runs, uv1x, drawn);
            Wide current = {Mul8y(tex0.lo, diffuse.lo), Mul8y(tex0.hi, diffuse.hi)};
            current = {Mul8y(tex1.lo, secondByDiffuse ? diffuse.lo : current.lo),
                       Mul8y(tex1.hi, secondByDiffuse ? diffuse.hi : current.hi)};
            const __m256i result = _mm256_packus_epi16(current.lo, current.hi);
            // Blending in place: opaque pixels blend to themselves, so only groups with
            // some translucent pixel take the blender.
            const __m256i alphaMask = _mm256_set1_epi32(int32_t(0xFF000000u));
            if (blending &&
                _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(result, alphaMask), alphaMask)) != -1) {
                alignas(32) uint32_t out[8], zo[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(out), result);
                _mm256_store_si256(reinterpret_cast<__m256i*>(zo), zi);
                for (int j = 0; j < lanes;) {
                    if (!(drawn >> j & 1)) {
                        ++j;
                        continue;
                    }
                    int end = j;
                    for (; end < lanes && (drawn >> end & 1); ++end)
                        if (write) depthRow[i + end] = uint16_t(zo[end]);
                    plan.blender(row + i + j, out + j, end - j);
                    j = end;
                }
                continue;
            }
            if (drawn == 0xFF) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), result);
                if (write)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(depthRow + i),
                                     _mm_packus_epi32(_mm256_castsi256_si128(zi), _mm256_extracti128_si256(zi, 1)));
                continue;
            }
            _mm256_maskstore_epi32(reinterpret_cast<int*>(row + i), LaneMask(drawn), result);
            if (write && wholeDepth) {
                __m256i mask = LaneMask(drawn);
                __m128i mask16 = _mm_packs_epi32(_mm256_castsi256_si128(mask), _mm256_extracti128_si256(mask, 1));
                __m128i z16 = _mm_packus_epi32(_mm256_castsi256_si128(zi), _mm256_extracti128_si256(zi, 1));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(depthRow + i), _mm_blendv_epi8(stored16, z16, mask16));
            } else if (write) {
                alignas(32) uint32_t zo[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(zo), zi);
                for (int j = 0; j < lanes; ++j)
                    if (drawn >> j & 1) depthRow[i + j] = uint16_t(zo[j]);
            }
        }
    }
}

}  // namespace

bool WideSpanApplies(const Setup3D& s) {
    const SpanPlan& plan = s.plan;
    if (!HaveAvx2() || s.draw.stageCount != 2 || plan.output == SpanPlan::kComposite || plan.alphaTest ||
        !plan.needs.gouraud || plan.needs.specular)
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

void DrawWideSpans(const StagedSpanSetup& ss, const SpanRow* rows, int count) { DrawRows(ss, rows, count); }

}  // namespace gfx
