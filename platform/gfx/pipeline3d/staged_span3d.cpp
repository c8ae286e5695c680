// The 3D span for every stage set-up, four pixels at a time. Values start and step exactly
// as the general span's do, so each lane holds the bits the general span would hold; the
// choices it makes per pixel (which operation, which argument, which level) are made here
// once per triangle or once per four pixels, and the channel arithmetic runs on 16-bit
// lanes with the rounding of pixel_ops.

#include <algorithm>

#include "platform/gfx/pipeline3d/shade3d.h"

namespace gfx {

namespace {

constexpr int kChunk = 256;  // pixels gathered before they are composited

const __m128i kAlphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);

// Div255 on 16-bit lanes holding 0..65025.
inline __m128i Div255x(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}
inline __m128i Mul8x(__m128i a, __m128i b) { return Div255x(_mm_mullo_epi16(a, b)); }

inline __m128i Clamp255(__m128i x) { return _mm_min_epi16(_mm_max_epi16(x, _mm_setzero_si128()), _mm_set1_epi16(255)); }

// Every channel of a pixel set to its alpha.
inline __m128i AlphaEverywhere(__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }

// Colour lanes from `colour`, alpha lanes from `alpha`.
inline __m128i Merge(__m128i colour, __m128i alpha) {
    return _mm_or_si128(_mm_andnot_si128(kAlphaLanes, colour), _mm_and_si128(kAlphaLanes, alpha));
}

// Two pixels' stage inputs, four 16-bit channels each.
struct Inputs {
    __m128i diffuse, current, texture, factor;
};

// StageArg on two pixels.
[[gnu::always_inline]] inline __m128i Arg(uint32_t arg, const Inputs& in) {
    __m128i v;
    switch (arg & kTaSelectMask) {
    case kTaDiffuse: v = in.diffuse; break;
    case kTaCurrent: v = in.current; break;
    case kTaTexture: v = in.texture; break;
    case kTaTFactor: v = in.factor; break;
    default: v = _mm_setzero_si128(); break;  // constant, specular and temp read zero
    }
    if (arg & kTaAlphaReplicate) v = AlphaEverywhere(v);
    if (arg & kTaComplement) v = _mm_xor_si128(v, _mm_set1_epi16(0xFF));
    return v;
}

// StageChannel on every lane of two pixels.
[[gnu::always_inline]] inline __m128i Operation(uint32_t op, __m128i a1, __m128i a2, const Inputs& in) {
    const __m128i k255 = _mm_set1_epi16(255), k128 = _mm_set1_epi16(128);
    switch (op) {
    case kTopSelectArg1: return a1;
    case kTopSelectArg2: return a2;
    case kTopModulate: return Mul8x(a1, a2);
    case kTopModulate2x: return _mm_min_epi16(_mm_slli_epi16(Mul8x(a1, a2), 1), k255);
    case kTopModulate4x: return _mm_min_epi16(_mm_slli_epi16(Mul8x(a1, a2), 2), k255);
    case kTopAdd: return _mm_min_epi16(_mm_add_epi16(a1, a2), k255);
    case kTopAddSigned: return Clamp255(_mm_sub_epi16(_mm_add_epi16(a1, a2), k128));
    case kTopAddSigned2x: return Clamp255(_mm_slli_epi16(_mm_sub_epi16(_mm_add_epi16(a1, a2), k128), 1));
    case kTopSubtract: return _mm_subs_epu16(a1, a2);
    case kTopAddSmooth: return _mm_min_epi16(_mm_sub_epi16(_mm_add_epi16(a1, a2), Mul8x(a1, a2)), k255);
    case kTopBlendDiffuseAlpha:
    case kTopBlendTextureAlpha: {
        __m128i f = AlphaEverywhere(op == kTopBlendDiffuseAlpha ? in.diffuse : in.texture);
        return Div255x(_mm_add_epi16(_mm_mullo_epi16(a1, f), _mm_mullo_epi16(a2, _mm_sub_epi16(k255, f))));
    }
    default: return in.current;  // as the general path: the current value passes
    }
}

// One stage on two pixels: colour lanes by the colour operation, alpha lanes by the
// alpha operation.
[[gnu::always_inline]] inline __m128i RunStage(const Stage& st, const Inputs& in) {
    const StageOp &c = st.colour, &a = st.alpha;
    if (c.op == a.op) {
        __m128i a1 = Arg(c.arg1, in), a2 = Arg(c.arg2, in);
        if (a.arg1 != c.arg1) a1 = Merge(a1, Arg(a.arg1, in));
        if (a.arg2 != c.arg2) a2 = Merge(a2, Arg(a.arg2, in));
        return Operation(c.op, a1, a2, in);
    }
    return Merge(Operation(c.op, Arg(c.arg1, in), Arg(c.arg2, in), in),
                 Operation(a.op, Arg(a.arg1, in), Arg(a.arg2, in), in));
}

// Channel() of four pixels' colours (lanes b, g, r, a each) times their 1 / q, packed.
inline __m128i Channels4(__m128 c0, __m128 c1, __m128 c2, __m128 c3, __m128 w) {
    const __m128 half = _mm_set1_ps(0.5f);
    __m128i d0 = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c0, _mm_shuffle_ps(w, w, 0x00)), half));
    __m128i d1 = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c1, _mm_shuffle_ps(w, w, 0x55)), half));
    __m128i d2 = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c2, _mm_shuffle_ps(w, w, 0xAA)), half));
    __m128i d3 = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c3, _mm_shuffle_ps(w, w, 0xFF)), half));
    return _mm_packus_epi16(_mm_packs_epi32(d0, d1), _mm_packs_epi32(d2, d3));
}

// Four pixels' texture coordinates in ToUv's fixed point: as floats held within +-2^14
// and scaled (NaN kept, as the scalar comparisons keep it), each converted to 64 bits
// where a pixel needs it; and their low 32 bits, exact where `exact` is set.
struct Uv4 {
    alignas(16) float u[4], v[4];  // the coordinates themselves, for footprints
    alignas(16) float uFixed[4], vFixed[4];
    __m128i u32, v32;
    int exact;  // bit j: both of pixel j fit 32 bits
};

inline void MakeUv4(__m128 u, __m128 v, Uv4* out) {
    const __m128 limit = _mm_set1_ps(16384.0f), limitNeg = _mm_set1_ps(-16384.0f), scale = _mm_set1_ps(16777216.0f);
    const __m128 range = _mm_set1_ps(2147483648.0f), magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    _mm_store_ps(out->u, u);
    _mm_store_ps(out->v, v);
    __m128 fu = _mm_mul_ps(_mm_min_ps(limit, _mm_max_ps(limitNeg, u)), scale);
    __m128 fv = _mm_mul_ps(_mm_min_ps(limit, _mm_max_ps(limitNeg, v)), scale);
    _mm_store_ps(out->uFixed, fu);
    _mm_store_ps(out->vFixed, fv);
    out->u32 = _mm_cvttps_epi32(fu);
    out->v32 = _mm_cvttps_epi32(fv);
    // Below 2^31 in size the 32-bit conversion is the 64-bit one's low half; NaN is not.
    __m128 fits =
        _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(fu, magnitude), range), _mm_cmplt_ps(_mm_and_ps(fv, magnitude), range));
    out->exact = _mm_movemask_ps(fits);
}

SpanLevel LevelOf(const LevelChoice& choice, bool masked) {
    const Sampler& sm = *choice.sm;
    SpanLevel l{choice, 0, 0, 0, false};
    auto pow2 = [](int32_t n) { return n > 0 && (n & (n - 1)) == 0; };
    // Up to 256 texels a side the bits addressing reads lie in the low 32 of the fixed point.
    if (masked && sm.width <= 256 && sm.height <= 256 && pow2(sm.stride)) {
        l.shiftU = __builtin_ctz(uint32_t(sm.width));
        l.shiftV = __builtin_ctz(uint32_t(sm.height));
        l.shiftStride = __builtin_ctz(uint32_t(sm.stride));
        l.fourWide = true;
    }
    return l;
}

// Texel16 for four pixels of one wrapped power-of-two level at once: the addresses worked
// out on 32-bit lanes (TexelPos is a shift at these sizes, and the low bits of a product
// depend only on the low bits of its factors), the texels fetched per pixel, the two
// blends of bilinear filtering done two pixels to a register. Pixels 0 and 1 go to *lo,
// 2 and 3 to *hi.
[[gnu::always_inline]] inline void Texels4(const SpanLevel& level, __m128i u, __m128i v, __m128i* lo, __m128i* hi) {
    const Sampler& sm = *level.choice.sm;
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi32(1), byte = _mm_set1_epi32(0xFF);
    const __m128i mw = _mm_set1_epi32(sm.width - 1), mh = _mm_set1_epi32(sm.height - 1);
    const __m128i strideShift = _mm_cvtsi32_si128(level.shiftStride);
    __m128i tu = _mm_sll_epi32(u, _mm_cvtsi32_si128(level.shiftU));
    __m128i tv = _mm_sll_epi32(v, _mm_cvtsi32_si128(level.shiftV));
    const uint32_t* texels = sm.texels;
    alignas(16) int32_t i0[4], i1[4];  // texel indices: row y0 (or the one texel), row y1
    if (!level.choice.linear) {
        __m128i x = _mm_and_si128(_mm_srai_epi32(tu, kUvShift), mw);
        __m128i y = _mm_and_si128(_mm_srai_epi32(tv, kUvShift), mh);
        _mm_store_si128(reinterpret_cast<__m128i*>(i0), _mm_add_epi32(_mm_sll_epi32(y, strideShift), x));
        __m128i t0 = _mm_cvtsi32_si128(int32_t(texels[i0[0]]));
        __m128i t1 = _mm_cvtsi32_si128(int32_t(texels[i0[1]]));
        __m128i t2 = _mm_cvtsi32_si128(int32_t(texels[i0[2]]));
        __m128i t3 = _mm_cvtsi32_si128(int32_t(texels[i0[3]]));
        __m128i all = _mm_unpacklo_epi64(_mm_unpacklo_epi32(t0, t1), _mm_unpacklo_epi32(t2, t3));
        *lo = _mm_unpacklo_epi8(all, zero);
        *hi = _mm_unpackhi_epi8(all, zero);
        return;
    }
    const __m128i halfTexel = _mm_set1_epi32(1 << (kUvShift - 1));
    tu = _mm_sub_epi32(tu, halfTexel);
    tv = _mm_sub_epi32(tv, halfTexel);
    __m128i iu = _mm_srai_epi32(tu, kUvShift), iv = _mm_srai_epi32(tv, kUvShift);
    __m128i x0 = _mm_and_si128(iu, mw);
    __m128i row0 = _mm_sll_epi32(_mm_and_si128(iv, mh), strideShift);
    __m128i row1 = _mm_sll_epi32(_mm_and_si128(_mm_add_epi32(iv, one), mh), strideShift);
    _mm_store_si128(reinterpret_cast<__m128i*>(i0), _mm_add_epi32(row0, x0));
    _mm_store_si128(reinterpret_cast<__m128i*>(i1), _mm_add_epi32(row1, x0));
    // Pixels on the last column take their second texel from the row's start.
    const int wraps = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(x0, mw)));
    alignas(16) int32_t x0s[4];
    if (wraps) _mm_store_si128(reinterpret_cast<__m128i*>(x0s), x0);
    // The weights as 16-bit lanes: fv of pixel j in lanes j and j + 4, fu likewise.
    __m128i fu = _mm_and_si128(_mm_srli_epi32(tu, kUvShift - 8), byte);
    __m128i fv = _mm_and_si128(_mm_srli_epi32(tv, kUvShift - 8), byte);
    __m128i fu16 = _mm_packs_epi32(fu, fu), fv16 = _mm_packs_epi32(fv, fv);
    __m128i fvPairs = _mm_unpacklo_epi16(fv16, fv16);  // v0 v0 v1 v1 v2 v2 v3 v3
    __m128i fv01 = _mm_unpacklo_epi32(fvPairs, fvPairs), fv23 = _mm_unpackhi_epi32(fvPairs, fvPairs);
    __m128i cols[4];  // (c0, c1) of each pixel: its two columns blended down the rows
    for (int j = 0; j < 4; ++j) {
        __m128i top, bottom;  // (x0, x1) of each row
        if (!(wraps >> j & 1)) {
            top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + i0[j]));
            bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + i1[j]));
        } else {
            const uint32_t* r0 = texels + (i0[j] - x0s[j]);
            const uint32_t* r1 = texels + (i1[j] - x0s[j]);
            top = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(r0[x0s[j]])), _mm_cvtsi32_si128(int32_t(r0[0])));
            bottom = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(r1[x0s[j]])), _mm_cvtsi32_si128(int32_t(r1[0])));
        }
        __m128i pair = j < 2 ? fv01 : fv23;  // both pixels' weights; this one's in every lane
        __m128i f = (j & 1) ? _mm_unpackhi_epi64(pair, pair) : _mm_unpacklo_epi64(pair, pair);
        cols[j] = Lerp16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero), f);
    }
    __m128i fuPairs = _mm_unpacklo_epi16(fu16, fu16);  // u0 u0 u1 u1 u2 u2 u3 u3
    *lo = Lerp16(_mm_unpacklo_epi64(cols[0], cols[1]), _mm_unpackhi_epi64(cols[0], cols[1]),
                 _mm_unpacklo_epi32(fuPairs, fuPairs));
    *hi = Lerp16(_mm_unpacklo_epi64(cols[2], cols[3]), _mm_unpackhi_epi64(cols[2], cols[3]),
                 _mm_unpackhi_epi32(fuPairs, fuPairs));
}

// The span with a known number of stages (kStages < 0: any).
template <int kStages>
void DrawSpansOf(const StagedSpanSetup& ss, const SpanRow* rows, int rowCount) {
    const Setup3D& setup = *ss.s;
    const SpanPlan& plan = setup.plan;
    const Target& target = setup.draw.target;
    const int stageCount = kStages < 0 ? setup.draw.stageCount : kStages;
    constexpr int kLevels = kStages < 0 ? int(kTextureStageCount) : (kStages > 0 ? kStages : 1);
    const SpanPlan::Output output = plan.output;
    const bool test = plan.test, write = plan.write;
    const bool gouraud = plan.needs.gouraud, specular = plan.needs.specular, secondSet = plan.needs.tex[1];
    const __m128 one = _mm_set1_ps(1.0f), zero4 = _mm_setzero_ps(), depthScale = _mm_set1_ps(65535.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128i zero = _mm_setzero_si128(), white = _mm_set1_epi16(255);
    const __m128i alphaMask = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i factor = _mm_unpacklo_epi8(_mm_set1_epi32(int32_t(plan.factor)), zero);
    // Both footprints at once where the first two stages both need theirs.
    const bool pairedFootprints = stageCount >= 2 && plan.stages[0].lodNeeded && plan.stages[1].lodNeeded;
    Uv4 uv[kTexSets3D];
    alignas(16) float ws[4];
    alignas(16) uint32_t colours[kChunk];
    const SpanLevel* level[kLevels];
    for (int r = 0; r < rowCount; ++r) {
        const int64_t y = rows[r].y, x0 = rows[r].x0;
        const int n = rows[r].n;
        uint32_t* row = output != SpanPlan::kComposite
                            ? reinterpret_cast<uint32_t*>(target.pixels + size_t(y) * target.pitch) + x0
                            : nullptr;
        uint16_t* depthRow = setup.depth ? setup.depth + size_t(y) * setup.depthPitch + x0 : nullptr;
        // v + dx * fx + dy * fy, as the general span starts each value.
        const __m128 fx = _mm_set1_ps(float(x0) - ss.x0), fy = _mm_set1_ps(float(y) - ss.y0);
        auto start = [&](__m128 v, __m128 dx, __m128 dy) {
            return _mm_add_ps(_mm_add_ps(v, _mm_mul_ps(dx, fx)), _mm_mul_ps(dy, fy));
        };
        __m128 zquv = start(ss.zquv, ss.zquvDx, ss.zquvDy), uv1 = zquv, colour = zquv, spec = zquv;
        if (secondSet) uv1 = start(ss.uv1, ss.uv1Dx, ss.uv1Dy);
        if (gouraud) colour = start(ss.colour, ss.colourDx, ss.colourDy);
        if (specular) spec = start(ss.spec, ss.specDx, ss.specDy);
        // As in the general span: footprints for every fourth drawn pixel, held in between,
        // from the start of each span.
        for (int k = 0; k < stageCount; ++k) level[k] = plan.stages[k].first;
        int footprintAge = 4;
        int runStart = -1;
        for (int chunk = 0; chunk < n; chunk += kChunk) {
            const int chunkEnd = std::min(n, chunk + kChunk);
            auto flush = [&](int end) {
                if (runStart >= 0)
                    WriteSpan(target, int(x0 + runStart), int(y), colours + (runStart - chunk), end - runStart,
                              setup.blend);
                runStart = -1;
            };
            for (int i = chunk; i < chunkEnd; i += 4) {
                const int lanes = std::min(4, chunkEnd - i);
                __m128 a[4], c[4] = {}, b[4] = {}, sp[4] = {};
                Step4(zquv, ss.zquvDx, a);
                if (secondSet) Step4(uv1, ss.uv1Dx, b);
                if (gouraud) Step4(colour, ss.colourDx, c);
                if (specular) Step4(spec, ss.specDx, sp);
                _MM_TRANSPOSE4_PS(a[0], a[1], a[2], a[3]);  // now z, q, U, V of the four pixels
                __m128i zi = _mm_cvttps_epi32(
                    _mm_add_ps(_mm_mul_ps(_mm_min_ps(_mm_max_ps(a[0], zero4), one), depthScale), half));
                int passBits = lanes == 4 ? 0xF : (1 << lanes) - 1;
                if (test) {
                    __m128i stored;
                    if (lanes == 4) {
                        stored =
                            _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(depthRow + i)), zero);
                    } else {
                        __m128i part = _mm_cvtsi32_si128(depthRow[i]);
                        if (lanes > 1) part = _mm_insert_epi16(part, depthRow[i + 1], 1);
                        if (lanes > 2) part = _mm_insert_epi16(part, depthRow[i + 2], 2);
                        stored = _mm_unpacklo_epi16(part, zero);
                    }
                    passBits &= _mm_movemask_ps(_mm_castsi128_ps(DepthPasses4(setup.depthFunc, zi, stored)));
                }
                if (passBits == 0) {
                    footprintAge += lanes;
                    flush(i);
                    continue;
                }
                __m128 w = _mm_div_ps(one, a[1]);
                _mm_store_ps(ws, w);
                MakeUv4(_mm_mul_ps(a[2], w), _mm_mul_ps(a[3], w), &uv[0]);
                if (secondSet) {
                    _MM_TRANSPOSE4_PS(b[0], b[1], b[2], b[3]);
                    MakeUv4(_mm_mul_ps(b[0], w), _mm_mul_ps(b[1], w), &uv[1]);
                }
                // The general span refreshes footprints at the first drawn pixel four or more
                // pixels after the last refresh: at most once in four pixels. Pixels before it
                // keep the old levels.
                const int due = passBits & (0xF << std::clamp(4 - footprintAge, 0, 4));  // lanes old enough
                const int refresh = due ? __builtin_ctz(uint32_t(due)) : -1;
                footprintAge = refresh >= 0 ? lanes - refresh : footprintAge + lanes;
                const bool split = refresh > 0 && (passBits & ((1 << refresh) - 1)) != 0;
                __m128i texLo[kLevels], texHi[kLevels];
                const SpanLevel* before[kLevels];
                for (int s = 0; s < stageCount; ++s) before[s] = level[s];
                int firstSingle = 0;  // stages before it have their footprints
                if (pairedFootprints && refresh >= 0) {
                    // d(U/Q)/dx = (dU/dx - u dQ/dx) / Q, in level-0 texels; the same sums as the
                    // general span's, on the lanes dx0, dy0, dx1, dy1.
                    const int j = refresh, set0 = plan.stages[0].set, set1 = plan.stages[1].set;
                    PickLevelPair(ss, uv[set0].u[j], uv[set0].v[j], uv[set1].u[j], uv[set1].v[j], ws[j], level);
                    firstSingle = 2;
                }
                for (int s = 0; s < stageCount; ++s) {
                    const SpanPlan::StagePlan& st = plan.stages[s];
                    const MipChain& mips = setup.mips[s];
                    if (!st.textured) {
                        texLo[s] = texHi[s] = white;
                        continue;
                    }
                    const Uv4& t = uv[st.set];
                    if (st.lodNeeded && refresh >= 0 && s >= firstSingle) {
                        const int j = refresh;
                        level[s] = PickStageLevel(ss, s, t.u[j], t.v[j], ws[j]);
                    }
                    const bool uniform = !split || before[s] == level[s];
                    if (uniform && level[s]->fourWide && (t.exact & passBits) == passBits) {
                        Texels4(*level[s], t.u32, t.v32, &texLo[s], &texHi[s]);
                        continue;
                    }
                    __m128i tex[4] = {white, white, white, white};
                    for (int j = 0; j < lanes; ++j)
                        if (passBits >> j & 1)
                            tex[j] = Texel16(j < refresh ? before[s]->choice : level[s]->choice, mips.masked,
                                             int64_t(t.uFixed[j]), int64_t(t.vFixed[j]));
                    texLo[s] = _mm_unpacklo_epi64(tex[0], tex[1]);
                    texHi[s] = _mm_unpacklo_epi64(tex[2], tex[3]);
                }
                __m128i diffuse =
                    gouraud ? Channels4(c[0], c[1], c[2], c[3], w) : _mm_set1_epi32(int32_t(ss.flatColour));
                Inputs lo{_mm_unpacklo_epi8(diffuse, zero), zero, white, factor};
                Inputs hi{_mm_unpackhi_epi8(diffuse, zero), zero, white, factor};
                lo.current = lo.diffuse;
                hi.current = hi.diffuse;
                for (int s = 0; s < stageCount; ++s) {
                    lo.texture = texLo[s];
                    hi.texture = texHi[s];
                    const SpanPlan::StagePlan& st = plan.stages[s];
                    if (st.modulatesTexture) {
                        lo.current = Mul8x(lo.texture, st.byDiffuse ? lo.diffuse : lo.current);
                        hi.current = Mul8x(hi.texture, st.byDiffuse ? hi.diffuse : hi.current);
                    } else {
                        lo.current = RunStage(setup.draw.stages[s], lo);
                        hi.current = RunStage(setup.draw.stages[s], hi);
                    }
                }
                __m128i result = _mm_packus_epi16(lo.current, hi.current);
                // Channel() of each specular colour (the alpha lane is zero), added with saturation.
                if (specular) result = _mm_adds_epu8(result, Channels4(sp[0], sp[1], sp[2], sp[3], w));
                alignas(16) uint32_t out[4], zo[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(out), result);
                if (plan.alphaTest)
                    for (int j = 0; j < lanes; ++j)
                        if ((passBits >> j & 1) && !AlphaTestPasses(setup.draw.blend, out[j] >> 24))
                            passBits &= ~(1 << j);
                // Opaque pixels blend to themselves.
                const bool stored =
                    output == SpanPlan::kStore ||
                    (output == SpanPlan::kBlendInPlace &&
                     _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(result, alphaMask), alphaMask)) == 0xFFFF);
                if (stored && passBits == 0xF) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), result);
                    if (write) {
                        __m128i z16 = _mm_packs_epi32(_mm_sub_epi32(zi, _mm_set1_epi32(32768)), zero);
                        z16 = _mm_add_epi16(z16, _mm_set1_epi16(int16_t(-32768)));
                        _mm_storel_epi64(reinterpret_cast<__m128i*>(depthRow + i), z16);
                    }
                    continue;
                }
                _mm_store_si128(reinterpret_cast<__m128i*>(zo), zi);
                for (int j = 0; j < lanes; ++j) {
                    if (passBits >> j & 1) {
                        if (write) depthRow[i + j] = uint16_t(zo[j]);
                        if (stored)
                            row[i + j] = out[j];
                        else if (output == SpanPlan::kBlendInPlace)
                            plan.blender(row + i + j, out + j, 1);
                        else {
                            colours[i + j - chunk] = out[j];
                            if (runStart < 0) runStart = i + j;
                        }
                    } else if (output == SpanPlan::kComposite) {
                        flush(i + j);
                    }
                }
            }
            flush(chunkEnd);
        }
    }
}

}  // namespace

void PlanStagedSpan(Setup3D* s) {
    SpanPlan& plan = s->plan;
    const DrawSetup& d = s->draw;
    for (int i = 0; i < d.stageCount; ++i) {
        SpanPlan::StagePlan& st = plan.stages[i];
        const MipChain& mips = s->mips[i];
        st.set = s->texSetOfStage[i];
        st.textured = d.stages[i].usesTexture;
        // At the first stage the current value is the diffuse colour.
        auto source = [&](uint32_t arg) { return i == 0 && arg == kTaCurrent ? kTaDiffuse : arg; };
        const Stage& stage = d.stages[i];
        uint32_t by = source(stage.colour.arg2);
        st.modulatesTexture = stage.colour.op == kTopModulate && stage.alpha.op == kTopModulate &&
                              stage.colour.arg1 == kTaTexture && stage.alpha.arg1 == kTaTexture &&
                              source(stage.alpha.arg2) == by && (by == kTaDiffuse || by == kTaCurrent);
        st.byDiffuse = by == kTaDiffuse;
        st.lodNeeded = st.textured && mips.lodNeeded;
        if (!st.textured) continue;
        const Sampler& level0 = mips.levels[mips.firstLevel];
        st.sw = float(level0.width);
        st.sh = float(level0.height);
        for (int l = 0; l < mips.count; ++l)
            for (int linear = 0; linear < 2; ++linear)
                st.levels[l][linear] = LevelOf({&mips.levels[l], linear != 0}, mips.masked);
        LevelChoice first = ChooseLevel(d.stages[i], mips, -1.0f);
        st.first = &st.levels[first.sm - mips.levels][first.linear];
    }
    if (d.stageCount >= 2)
        for (int i = 0; i < 2; ++i) {
            plan.sizeU[2 * i] = plan.sizeU[2 * i + 1] = plan.stages[i].sw;
            plan.sizeV[2 * i] = plan.sizeV[2 * i + 1] = plan.stages[i].sh;
        }
    plan.test = s->depthTest && s->depth;
    plan.write = s->depthWrite && s->depth;
    plan.alphaTest = d.blend.alphaTest;
    plan.factor = d.textureFactor;
    plan.output = SpanPlan::kComposite;
    plan.blender = nullptr;
    if (d.target.inPlace && s->blend.kind == BlendSetup::kCopy) plan.output = SpanPlan::kStore;
    if (d.target.inPlace && s->blend.kind == BlendSetup::kSourceAlpha) {
        plan.blender = DirectSpanBlender(s->blend);
        if (plan.blender) plan.output = SpanPlan::kBlendInPlace;
    }
    plan.wide = WideSpanApplies(*s);
}

void MakeStagedSpanSetup(const Setup3D& s, const Needs& n, const Planes& p, StagedSpanSetup* out) {
    StagedSpanSetup& ss = *out;
    ss.s = &s;
    ss.flatColour = n.flatColour;
    // The planes of every value are there (PlanesOf works them all out, two at a time); the
    // lanes take them one by one, as wider reads across those pairs would wait for them.
    auto lanes = [](const float* plane, __m128* zquv, __m128* uv1, __m128* colour, __m128* spec) {
        const float* a = plane + kA;
        *zquv = _mm_setr_ps(plane[kZ], plane[kQ], a[kAttrTex], a[kAttrTex + 1]);
        *uv1 = _mm_setr_ps(a[kAttrTex + 2], a[kAttrTex + 3], 0.0f, 0.0f);
        *colour = _mm_setr_ps(a[kAttrDiffuse + 3], a[kAttrDiffuse + 2], a[kAttrDiffuse + 1], a[kAttrDiffuse]);
        *spec = _mm_setr_ps(a[kAttrSpecular + 2], a[kAttrSpecular + 1], a[kAttrSpecular], 0.0f);  // no specular alpha
    };
    lanes(p.v, &ss.zquv, &ss.uv1, &ss.colour, &ss.spec);
    lanes(p.dx, &ss.zquvDx, &ss.uv1Dx, &ss.colourDx, &ss.specDx);
    lanes(p.dy, &ss.zquvDy, &ss.uv1Dy, &ss.colourDy, &ss.specDy);
    for (int t = 0; t < kTexSets3D; ++t) {
        int k = kA + kAttrTex + 2 * t;
        ss.dU[t] = p.dx[k];
        ss.dV[t] = p.dx[k + 1];
        ss.dUdy[t] = p.dy[k];
        ss.dVdy[t] = p.dy[k + 1];
    }
    ss.dq = p.dx[kQ];
    ss.dqdy = p.dy[kQ];
    const SpanPlan& plan = s.plan;
    if (s.draw.stageCount >= 2) {
        const int t0 = plan.stages[0].set, t1 = plan.stages[1].set;
        ss.footprintU = _mm_set_ps(ss.dUdy[t1], ss.dU[t1], ss.dUdy[t0], ss.dU[t0]);
        ss.footprintV = _mm_set_ps(ss.dVdy[t1], ss.dV[t1], ss.dVdy[t0], ss.dV[t0]);
        ss.footprintQ = _mm_set_ps(ss.dqdy, ss.dq, ss.dqdy, ss.dq);
    }
    ss.x0 = p.x0;
    ss.y0 = p.y0;
}

void DrawStagedSpans(const StagedSpanSetup& ss, const SpanRow* rows, int count) {
    if (ss.s->plan.wide) {
        DrawWideSpans(ss, rows, count);
        return;
    }
    switch (ss.s->draw.stageCount) {
    case 0: DrawSpansOf<0>(ss, rows, count); break;
    case 1: DrawSpansOf<1>(ss, rows, count); break;
    case 2: DrawSpansOf<2>(ss, rows, count); break;
    default: DrawSpansOf<-1>(ss, rows, count); break;
    }
}

}  // namespace gfx
