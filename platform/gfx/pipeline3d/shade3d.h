#pragma once
// Per-pixel pieces shared by the 3D spans (rasterise3d.cpp and staged_span3d.cpp), so that
// every span computes a pixel from the same arithmetic: depth and colour rounding, texture
// coordinates in fixed point, mip-level choice and texel fetches.

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/pipeline3d/pipeline3d.h"
#include "platform/gfx/pixel_ops.h"

namespace gfx {

inline uint32_t DepthValue(float z) {
    z = z < 0.0f ? 0.0f : (z > 1.0f ? 1.0f : z);
    return uint32_t(z * 65535.0f + 0.5f);
}

inline uint32_t Channel(float v) {
    int32_t i = int32_t(v + 0.5f);
    return uint32_t(i < 0 ? 0 : (i > 255 ? 255 : i));
}

// Texture coordinates to the samplers' fixed point, held within +-2^14 whole textures.
inline int64_t ToUv(float f) {
    const float lim = 16384.0f;
    f = f < -lim ? -lim : (f > lim ? lim : f);
    return int64_t(f * 16777216.0f);
}

// Bilinear or nearest sampling as pixel_ops samples, with a masked shortcut for the
// wrapped power-of-two textures meshes mostly use.
inline uint32_t SampleAt(const Sampler& sm, int64_t u, int64_t v, bool linear, bool masked) {
    if (!masked) return linear ? SampleLinear(sm, u, v, sm.border) : SamplePoint(sm, u, v, sm.border);
    int32_t mw = sm.width - 1, mh = sm.height - 1;
    if (!linear) {
        int32_t x = int32_t(TexelPos(u, sm.width) >> kUvShift) & mw;
        int32_t y = int32_t(TexelPos(v, sm.height) >> kUvShift) & mh;
        return sm.texels[size_t(y) * sm.stride + x];
    }
    int64_t tu = TexelPos(u, sm.width) - (int64_t(1) << (kUvShift - 1));
    int64_t tv = TexelPos(v, sm.height) - (int64_t(1) << (kUvShift - 1));
    int32_t iu = int32_t(tu >> kUvShift), iv = int32_t(tv >> kUvShift);
    uint32_t fu = uint32_t(tu >> (kUvShift - 8)) & 0xFF;
    uint32_t fv = uint32_t(tv >> (kUvShift - 8)) & 0xFF;
    int32_t x0 = iu & mw, x1 = (iu + 1) & mw, y0 = iv & mh, y1 = (iv + 1) & mh;
    const uint32_t* r0 = sm.texels + size_t(y0) * sm.stride;
    const uint32_t* r1 = sm.texels + size_t(y1) * sm.stride;
    uint32_t c0 = LerpArgb(r0[x0], r1[x0], fv);
    uint32_t c1 = LerpArgb(r0[x1], r1[x1], fv);
    return LerpArgb(c0, c1, fu);
}

// floor(log2(x)) for x > 0 from the float's exponent.
inline int32_t Log2Floor(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    return int32_t((bits >> 23) & 0xFF) - 127;
}

inline LevelChoice ChooseLevel(const Stage& st, const MipChain& mc, float m2) {
    const Sampler* sm = &mc.levels[mc.firstLevel];
    bool minified = m2 > 1.0f;
    if (mc.mipmapped && m2 > 0.0f) {
        int32_t level;
        if (mc.lodBias == 0.0f) {
            level = Log2Floor(2.0f * m2) >> 1;  // round(log2(sqrt(m2)))
        } else {
            float lod = 0.5f * std::log2(m2) + mc.lodBias;
            level = int32_t(std::floor(lod + 0.5f));
            minified = lod > 0.0f;
        }
        level = std::clamp(level + mc.firstLevel, mc.firstLevel, mc.count - 1);
        sm = &mc.levels[level];
    }
    return {sm, (minified ? st.sampler.minFilter : st.sampler.magFilter) >= kFilterLinear};
}

// Per-pixel values of one primitive: each a plane over the screen.
struct Planes {
    float x0, y0;             // where the base values hold
    float v[4 + kAttrCount];  // z, rhw, then attributes (times rhw)
    float dx[4 + kAttrCount], dy[4 + kAttrCount];
};
constexpr int kZ = 0, kQ = 1, kA = 2;

// (a * (256 - f) + b * f + 128) >> 8 on 16-bit channels, LerpArgb's rounding.
inline __m128i Lerp16(__m128i a, __m128i b, __m128i f) {
    const __m128i k256 = _mm_set1_epi16(256), k128 = _mm_set1_epi16(128);
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(k256, f)), _mm_mullo_epi16(b, f));
    return _mm_srli_epi16(_mm_add_epi16(sum, k128), 8);
}

// One pixel's texel as four 16-bit channels in the low half, sampled as SampleAt samples:
// on wrapped power-of-two levels the two texels of a row are one 64-bit load, the rows
// blended first and then the columns.
// u and v are ToUv's fixed point.
inline __m128i Texel16(const LevelChoice& lc, bool masked, int64_t u, int64_t v) {
    const Sampler& sm = *lc.sm;
    const __m128i zero = _mm_setzero_si128();
    uint32_t t;
    if (masked) {
        int32_t mw = sm.width - 1, mh = sm.height - 1;
        if (!lc.linear) {
            int32_t x = int32_t(TexelPos(u, sm.width) >> kUvShift) & mw;
            int32_t y = int32_t(TexelPos(v, sm.height) >> kUvShift) & mh;
            t = sm.texels[size_t(y) * sm.stride + x];
        } else {
            int64_t tu = TexelPos(u, sm.width) - (int64_t(1) << (kUvShift - 1));
            int64_t tv = TexelPos(v, sm.height) - (int64_t(1) << (kUvShift - 1));
            int32_t iu = int32_t(tu >> kUvShift), iv = int32_t(tv >> kUvShift);
            int16_t fu = int16_t(uint32_t(tu >> (kUvShift - 8)) & 0xFF);
            int16_t fv = int16_t(uint32_t(tv >> (kUvShift - 8)) & 0xFF);
            int32_t x0 = iu & mw, y0 = iv & mh, y1 = (iv + 1) & mh;
            const uint32_t* r0 = sm.texels + size_t(y0) * sm.stride;
            const uint32_t* r1 = sm.texels + size_t(y1) * sm.stride;
            __m128i top, bottom;  // (x0, x1) of each row
            if (x0 != mw) {
                top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + x0));
                bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + x0));
            } else {
                top = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(r0[x0])), _mm_cvtsi32_si128(int32_t(r0[0])));
                bottom = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(r1[x0])), _mm_cvtsi32_si128(int32_t(r1[0])));
            }
            __m128i cols = Lerp16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero), _mm_set1_epi16(fv));
            return Lerp16(cols, _mm_unpackhi_epi64(cols, cols), _mm_set1_epi16(fu));
        }
    } else {
        t = lc.linear ? SampleLinear(sm, u, v, sm.border) : SamplePoint(sm, u, v, sm.border);
    }
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(t)), zero);
}

// The depth comparison on four 32-bit lanes at once.
inline __m128i DepthPasses4(uint32_t func, __m128i z, __m128i stored) {
    const __m128i all = _mm_set1_epi32(-1);
    switch (func) {
    case kCmpNever: return _mm_setzero_si128();
    case kCmpLess: return _mm_cmplt_epi32(z, stored);
    case kCmpEqual: return _mm_cmpeq_epi32(z, stored);
    case kCmpLessEqual: return _mm_xor_si128(_mm_cmpgt_epi32(z, stored), all);
    case kCmpGreater: return _mm_cmpgt_epi32(z, stored);
    case kCmpNotEqual: return _mm_xor_si128(_mm_cmpeq_epi32(z, stored), all);
    case kCmpGreaterEqual: return _mm_xor_si128(_mm_cmplt_epi32(z, stored), all);
    default: return all;
    }
}

// Spans of a triangle with any stage operations, arguments and filters, four pixels at a
// time (staged_span3d.cpp); pixel for pixel what the general span computes. What does not
// change over a draw is in the set-up's SpanPlan.
struct StagedSpanSetup {
    const Setup3D* s;
    uint32_t flatColour;
    float dU[kTexSets3D], dV[kTexSets3D], dUdy[kTexSets3D], dVdy[kTexSets3D], dq, dqdy;
    // The first two stages' footprint planes side by side: lanes d/dx and d/dy of stage 0,
    // then of stage 1.
    __m128 footprintU, footprintV, footprintQ;
    // Lanes z, q, U, V of the first set; U, V of the second; colours b, g, r, a (the byte
    // order of ARGB); specular b, g, r.
    __m128 zquv, zquvDx, zquvDy, uv1, uv1Dx, uv1Dy, colour, colourDx, colourDy, spec, specDx, specDy;
    float x0, y0;
};

// The next four values of a vector of values stepped one pixel at a time.
inline void Step4(__m128& v, __m128 step, __m128* out) {
    out[0] = v;
    out[1] = _mm_add_ps(out[0], step);
    out[2] = _mm_add_ps(out[1], step);
    out[3] = _mm_add_ps(out[2], step);
    v = _mm_add_ps(out[3], step);
}

// ChooseLevel's answer as an entry of the stage's level table.
[[gnu::always_inline]] inline const SpanLevel* PickLevel(const SpanPlan::StagePlan& st, const MipChain& mc,
                                                         const Stage& stage, float m2) {
    if (mc.lodBias != 0.0f) {
        LevelChoice c = ChooseLevel(stage, mc, m2);
        return &st.levels[c.sm - mc.levels][c.linear];
    }
    int32_t level = mc.firstLevel;
    if (mc.mipmapped && m2 > 0.0f)
        level = std::clamp((Log2Floor(2.0f * m2) >> 1) + mc.firstLevel, mc.firstLevel, mc.count - 1);
    return &st.levels[level][(m2 > 1.0f ? stage.sampler.minFilter : stage.sampler.magFilter) >= kFilterLinear];
}

// Stage s's level from its footprint at one pixel (u, v: its texture coordinates, w: 1 / q),
// with the general span's sums: d(U/Q)/dx = (dU/dx - u dQ/dx) / Q, in level-0 texels.
[[gnu::always_inline]] inline const SpanLevel* PickStageLevel(const StagedSpanSetup& ss, int s, float u, float v,
                                                              float w) {
    const Setup3D& setup = *ss.s;
    const SpanPlan::StagePlan& st = setup.plan.stages[s];
    const int set = st.set;
    float dudx = (ss.dU[set] - u * ss.dq) * w * st.sw, dvdx = (ss.dV[set] - v * ss.dq) * w * st.sh;
    float dudy = (ss.dUdy[set] - u * ss.dqdy) * w * st.sw;
    float dvdy = (ss.dVdy[set] - v * ss.dqdy) * w * st.sh;
    float m2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
    return PickLevel(st, setup.mips[s], setup.draw.stages[s], m2 < 1e30f ? m2 : 1e30f);
}

// The first two stages' levels at one pixel at once: the same sums on the lanes dx0, dy0,
// dx1, dy1. (u0, v0) and (u1, v1) are the two stages' coordinates.
[[gnu::always_inline]] inline void PickLevelPair(const StagedSpanSetup& ss, float u0, float v0, float u1, float v1,
                                                 float w, const SpanLevel** level) {
    const Setup3D& setup = *ss.s;
    const SpanPlan& plan = setup.plan;
    __m128 u = _mm_set_ps(u1, u1, u0, u0), v = _mm_set_ps(v1, v1, v0, v0);
    __m128 wj = _mm_set1_ps(w);
    __m128 du =
        _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(ss.footprintU, _mm_mul_ps(u, ss.footprintQ)), wj), _mm_load_ps(plan.sizeU));
    __m128 dv =
        _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(ss.footprintV, _mm_mul_ps(v, ss.footprintQ)), wj), _mm_load_ps(plan.sizeV));
    __m128 sum = _mm_add_ps(_mm_mul_ps(du, du), _mm_mul_ps(dv, dv));
    // std::max(x, y) keeps x unless x < y, and is then held below 1e30 (NaN too).
    __m128 m2 = _mm_max_ps(_mm_shuffle_ps(sum, sum, 0xF5), sum);
    m2 = _mm_min_ps(m2, _mm_set1_ps(1e30f));
    alignas(16) float m2s[4];
    _mm_store_ps(m2s, m2);
    level[0] = PickLevel(plan.stages[0], setup.mips[0], setup.draw.stages[0], m2s[0]);
    level[1] = PickLevel(plan.stages[1], setup.mips[1], setup.draw.stages[1], m2s[2]);
}

// Every value's plane over the screen from the triangle's vertices v (at pixels xs, ys).
void PlanesOf(const ScreenVertex* const* v, const float* xs, const float* ys, Planes* p);

// The staged span's part of the plan (see PlanSpans3D).
void PlanStagedSpan(Setup3D* s);
void MakeStagedSpanSetup(const Setup3D& s, const Needs& n, const Planes& p, StagedSpanSetup* out);
// Pixels x0 .. x0 + n - 1 of row y; rows inside the target.
struct SpanRow {
    int32_t y, x0, n;
};
constexpr int kSpanRowBatch = 64;
void DrawStagedSpans(const StagedSpanSetup& ss, const SpanRow* rows, int count);
// The staged span eight pixels at a time (staged_span3d_avx2.cpp), for two modulating
// wrapped textures drawn opaque; the plan says whether it applies.
bool WideSpanApplies(const Setup3D& s);
void DrawWideSpans(const StagedSpanSetup& ss, const SpanRow* rows, int count);
// What the eight-pixel span reads of MakeStagedSpanSetup's work, worked out straight from
// the triangle's vertices (v, at pixels xs, ys) with PlanesOf's sums, four values at once.
void MakeWideSpanSetup(const Setup3D& s, const ScreenVertex* const* v, const float* xs, const float* ys,
                       StagedSpanSetup* out);

}  // namespace gfx
