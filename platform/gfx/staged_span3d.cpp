// The 3D span for every stage set-up, four pixels at a time. Values start and step exactly
// as the general span's do, so each lane holds the bits the general span would hold; the
// choices it makes per pixel (which operation, which argument, which level) are made here
// once per triangle or once per four pixels, and the channel arithmetic runs on 16-bit
// lanes with the rounding of pixel_ops.

#include <algorithm>

#include "platform/gfx/shade3d.h"

namespace gfx {

namespace {

// Size of the colours buffer that non-direct pixels collect in. A run is always flushed at a
// chunk's end, so no run crosses chunks. Because 256 is a multiple of four, no group of four
// pixels straddles two chunks.
constexpr int kChunk = 256;  // pixels gathered before they are composited

// _mm_set_epi16 lists lanes from the highest down, so lanes 7 and 3 are set: the fourth channel of
// each of the two pixels in a register, the alpha lane that Merge and the b, g, r, a layout use.
const __m128i kAlphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);

// Div255 on 16-bit lanes holding 0..65025.
inline __m128i Div255x(__m128i x) {
    // Rounded division by 255: (x + 128 + ((x + 128) >> 8)) >> 8. For x = 65025: 65153, plus 254,
    // is 65407, and 65407 >> 8 = 255. For x = 0 the result is 0. The largest sum, 65407, still
    // fits an unsigned 16-bit lane.
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    // The shifts are logical, so lanes above 32767 are read as unsigned.
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}
// With both factors in 0..255 the product is at most 65025, so the low 16 bits from mullo hold it
// whole.
inline __m128i Mul8x(__m128i a, __m128i b) { return Div255x(_mm_mullo_epi16(a, b)); }

// Signed clamp, for results that can fall below zero or rise above 255, as the signed additions
// do.
inline __m128i Clamp255(__m128i x) { return _mm_min_epi16(_mm_max_epi16(x, _mm_setzero_si128()), _mm_set1_epi16(255)); }

// Every channel of a pixel set to its alpha.
inline __m128i AlphaEverywhere(__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }

// Colour lanes from `colour`, alpha lanes from `alpha`.
inline __m128i Merge(__m128i colour, __m128i alpha) {
    // Only the colour lanes of `colour` survive the andnot, and only the alpha lanes of `alpha`
    // survive the and.
    return _mm_or_si128(_mm_andnot_si128(kAlphaLanes, colour), _mm_and_si128(kAlphaLanes, alpha));
}

// Two pixels' stage inputs, four 16-bit channels each.
struct Inputs {
    // Each member holds two pixels, eight lanes in all, each 0..255. current is the running result
    // of the stages run so far.
    __m128i diffuse, current, texture, factor;
};

// StageArg on two pixels.
inline __m128i Arg(uint32_t arg, const Inputs& in) {
    __m128i v;
    switch (arg & kTaSelectMask) {
    case kTaDiffuse: v = in.diffuse; break;
    case kTaCurrent: v = in.current; break;
    case kTaTexture: v = in.texture; break;
    case kTaTFactor: v = in.factor; break;
    default: v = _mm_setzero_si128(); break;  // constant, specular and temp read zero
    }
    if (arg & kTaAlphaReplicate) v = AlphaEverywhere(v);
    // On lanes of 0..255, xor with 0xFF equals 255 - v.
    if (arg & kTaComplement) v = _mm_xor_si128(v, _mm_set1_epi16(0xFF));
    return v;
}

// StageChannel on every lane of two pixels.
inline __m128i Operation(uint32_t op, __m128i a1, __m128i a2, const Inputs& in) {
    // All lanes stay in 0..255 on entry, so every case below ends in 0..255: by min, by Clamp255
    // or by saturation.
    const __m128i k255 = _mm_set1_epi16(255), k128 = _mm_set1_epi16(128);
    switch (op) {
    case kTopSelectArg1: return a1;
    case kTopSelectArg2: return a2;
    case kTopModulate: return Mul8x(a1, a2);
    // Mul8x is at most 255, so doubling gives at most 510 and quadrupling at most 1020, both far
    // inside a 16-bit lane before the min.
    case kTopModulate2x: return _mm_min_epi16(_mm_slli_epi16(Mul8x(a1, a2), 1), k255);
    case kTopModulate4x: return _mm_min_epi16(_mm_slli_epi16(Mul8x(a1, a2), 2), k255);
    case kTopAdd: return _mm_min_epi16(_mm_add_epi16(a1, a2), k255);
    // For example, 200 + 100 - 128 = 172, while 10 + 20 - 128 = -98 is clamped to 0.
    case kTopAddSigned: return Clamp255(_mm_sub_epi16(_mm_add_epi16(a1, a2), k128));
    case kTopAddSigned2x: return Clamp255(_mm_slli_epi16(_mm_sub_epi16(_mm_add_epi16(a1, a2), k128), 1));
    // Unsigned saturating subtraction, so a2 above a1 gives 0, not a wrapped value.
    case kTopSubtract: return _mm_subs_epu16(a1, a2);
    // a1 + a2 - a1 * a2 / 255. For example, 200 and 100 give 300 - 78 = 222.
    case kTopAddSmooth: return _mm_min_epi16(_mm_sub_epi16(_mm_add_epi16(a1, a2), Mul8x(a1, a2)), k255);
    case kTopBlendDiffuseAlpha:
    case kTopBlendTextureAlpha: {
        // The blend factor is always the alpha of diffuse or of texture, whatever the stage's
        // arguments select.
        __m128i f = AlphaEverywhere(op == kTopBlendDiffuseAlpha ? in.diffuse : in.texture);
        // a1 * f + a2 * (255 - f) is at most 255 * 255 = 65025, so the sum fits one unsigned lane
        // before Div255x.
        return Div255x(_mm_add_epi16(_mm_mullo_epi16(a1, f), _mm_mullo_epi16(a2, _mm_sub_epi16(k255, f))));
    }
    default: return in.current;  // as the general path: the current value passes
    }
}

// One stage on two pixels: colour lanes by the colour operation, alpha lanes by the
// alpha operation.
inline __m128i RunStage(const Stage& st, const Inputs& in) {
    const StageOp &c = st.colour, &a = st.alpha;
    // When both halves use one operation, a single Operation call serves all eight lanes. Only
    // those arguments that differ between the halves are merged.
    if (c.op == a.op) {
        __m128i a1 = Arg(c.arg1, in), a2 = Arg(c.arg2, in);
        if (a.arg1 != c.arg1) a1 = Merge(a1, Arg(a.arg1, in));
        if (a.arg2 != c.arg2) a2 = Merge(a2, Arg(a.arg2, in));
        return Operation(c.op, a1, a2, in);
    }
    // Different operations: each runs on all lanes, and Merge keeps the colour result's colour
    // lanes and the alpha result's alpha lanes.
    return Merge(Operation(c.op, Arg(c.arg1, in), Arg(c.arg2, in), in),
                 Operation(a.op, Arg(a.arg1, in), Arg(a.arg2, in), in));
}

// Channel() of four pixels' colours (lanes b, g, r, a each) times their 1 / q, packed.
inline __m128i Channels4(__m128 c0, __m128 c1, __m128 c2, __m128 c3, __m128 w) {
    // Each pixel's four floats are scaled by that pixel's lane of w, rounded by adding 0.5 and
    // truncating, then packed. packs_epi32 saturates to 16 bits and packus_epi16 to 0..255,
    // leaving pixel k in bytes 4k..4k+3.
    const __m128 half = _mm_set1_ps(0.5f);
    __m128i d0 = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c0, _mm_shuffle_ps(w, w, 0x00)), half));
    __m128i d1 = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c1, _mm_shuffle_ps(w, w, 0x55)), half));
    __m128i d2 = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c2, _mm_shuffle_ps(w, w, 0xAA)), half));
    __m128i d3 = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c3, _mm_shuffle_ps(w, w, 0xFF)), half));
    return _mm_packus_epi16(_mm_packs_epi32(d0, d1), _mm_packs_epi32(d2, d3));
}

// The next four values of a vector of values stepped one pixel at a time.
inline void Step4(__m128& v, __m128 step, __m128* out) {
    // Each value is reached by repeated addition from v, not by v + k * step, so the lanes hold
    // the bits of the same sums taken pixel by pixel.
    out[0] = v;
    out[1] = _mm_add_ps(out[0], step);
    out[2] = _mm_add_ps(out[1], step);
    out[3] = _mm_add_ps(out[2], step);
    v = _mm_add_ps(out[3], step);
}

// ToUv on four lanes: held within +-2^14 (NaN kept, as the scalar comparisons keep it),
// then scaled; the conversion to 64 bits is per pixel.
inline void ToUv4(__m128 f, float* out) {
    // max_ps returns its second operand when either is NaN, and min_ps does the same, so a NaN f
    // passes both comparisons and stays NaN.
    const __m128 limit = _mm_set1_ps(16384.0f), limitNeg = _mm_set1_ps(-16384.0f);
    // After scaling, a clamped value can reach plus or minus 2^38, beyond 32 bits. The caller
    // therefore converts each lane to int64 on its own.
    _mm_store_ps(out, _mm_mul_ps(_mm_min_ps(limit, _mm_max_ps(limitNeg, f)), _mm_set1_ps(16777216.0f)));
}

}  // namespace

// Fills `out` for DrawStagedSpan: pointers into `s` for each stage, flags from `n`, and the
// starting values and x and y steps of each attribute in the lane order DrawStagedSpan steps them.
void MakeStagedSpanSetup(const Setup3D& s, const Needs& n, const Planes& p, StagedSpanSetup* out) {
    StagedSpanSetup& ss = *out;
    const DrawSetup& d = s.draw;
    ss.stageCount = d.stageCount;
    ss.footprint = false;
    ss.secondSet = n.tex[1];
    for (int i = 0; i < d.stageCount; ++i) {
        StagedSpanSetup::StageSetup& st = ss.stages[i];
        st.stage = &d.stages[i];
        st.mips = &s.mips[i];
        st.set = s.texSetOfStage[i];
        st.textured = d.stages[i].usesTexture;
        // A stage without a texture never needs a level, whatever its chain says.
        st.lodNeeded = st.textured && s.mips[i].lodNeeded;
        // True when any stage needs per-pixel level choice.
        ss.footprint = ss.footprint || st.lodNeeded;
        // Untextured stages keep whatever sw, sh and first they held before; DrawStagedSpan never
        // reads them for such stages.
        if (!st.textured) continue;
        const Sampler& level0 = s.mips[i].levels[s.mips[i].firstLevel];
        // Level-0 width and height scale the derivatives below into level-0 texels.
        st.sw = float(level0.width);
        st.sh = float(level0.height);
        // The level used until the first footprint refresh in a span.
        st.first = ChooseLevel(d.stages[i], s.mips[i], -1.0f);
    }
    ss.target = &d.target;
    ss.blend = &s.blend;
    ss.alphaStates = &d.blend;
    ss.depth = s.depth;
    ss.depthPitch = s.depthPitch;
    // Depth testing and writing both need a depth buffer; without one both are off.
    ss.test = s.depthTest && s.depth;
    ss.write = s.depthWrite && s.depth;
    ss.depthFunc = s.depthFunc;
    ss.gouraud = n.gouraud;
    ss.specular = n.specular;
    ss.flatColour = n.flatColour;
    ss.factor = d.textureFactor;
    ss.alphaTest = d.blend.alphaTest;
    // Direct spans store results straight into the row, skipping the colours buffer and WriteSpan.
    // This needs a copy blend into the target itself and no alpha test.
    ss.direct = s.blend.kind == BlendSetup::kCopy && d.target.inPlace && !ss.alphaTest;
    // Values the triangle does not use are zero, not left undefined in the lanes.
    auto value = [&](bool used, int k, const float* plane) { return used ? plane[k] : 0.0f; };
    auto lanes = [&](const float* plane, bool tex0, bool tex1, bool colour, bool spec, __m128* zquv, __m128* uv1,
                     __m128* col, __m128* sp) {
        // Set 0's U and V sit at kA + kAttrTex and +1, and set 1's two further on. _mm_set_ps
        // lists lanes from the highest down, so zquv holds z, q, U, V in lanes 0 to 3. The colour
        // lanes take c + 3 first and c last, and the specular vector leaves lane 3, its alpha, at
        // zero.
        const int u0 = kA + kAttrTex, u1 = kA + kAttrTex + 2;
        *zquv = _mm_set_ps(value(tex0, u0 + 1, plane), value(tex0, u0, plane), plane[kQ], plane[kZ]);
        *uv1 = _mm_set_ps(0.0f, 0.0f, value(tex1, u1 + 1, plane), value(tex1, u1, plane));
        const int c = kA + kAttrDiffuse, sc = kA + kAttrSpecular;
        *col = _mm_set_ps(value(colour, c, plane), value(colour, c + 1, plane), value(colour, c + 2, plane),
                          value(colour, c + 3, plane));
        *sp = _mm_set_ps(0.0f, value(spec, sc, plane), value(spec, sc + 1, plane), value(spec, sc + 2, plane));
    };
    // The same lane layout for the values and their x and y steps, so start and Step4 add matching
    // lanes.
    lanes(p.v, n.tex[0], n.tex[1], n.gouraud, n.specular, &ss.zquv, &ss.uv1, &ss.colour, &ss.spec);
    lanes(p.dx, n.tex[0], n.tex[1], n.gouraud, n.specular, &ss.zquvDx, &ss.uv1Dx, &ss.colourDx, &ss.specDx);
    lanes(p.dy, n.tex[0], n.tex[1], n.gouraud, n.specular, &ss.zquvDy, &ss.uv1Dy, &ss.colourDy, &ss.specDy);
    // Per-set derivatives for footprints; a set the triangle does not use has them all zero.
    for (int t = 0; t < kTexSets3D; ++t) {
        int k = kA + kAttrTex + 2 * t;
        ss.dU[t] = value(n.tex[t], k, p.dx);
        ss.dV[t] = value(n.tex[t], k + 1, p.dx);
        ss.dUdy[t] = value(n.tex[t], k, p.dy);
        ss.dVdy[t] = value(n.tex[t], k + 1, p.dy);
    }
    ss.dq = p.dx[kQ];
    ss.dqdy = p.dy[kQ];
    ss.x0 = p.x0;
    ss.y0 = p.y0;
}

// Draws n pixels of row y from x0. The span must lie within the target and, when there is one, the
// depth buffer.
void DrawStagedSpan(const StagedSpanSetup& ss, int64_t y, int64_t x0, int n) {
    uint32_t* row =
        ss.direct ? reinterpret_cast<uint32_t*>(ss.target->pixels + size_t(y) * ss.target->pitch) + x0 : nullptr;
    uint16_t* depthRow = ss.depth ? ss.depth + size_t(y) * ss.depthPitch + x0 : nullptr;
    const bool test = ss.test, write = ss.write;
    // v + dx * fx + dy * fy, as the general span starts each value.
    const __m128 fx = _mm_set1_ps(float(x0) - ss.x0), fy = _mm_set1_ps(float(y) - ss.y0);
    auto start = [&](__m128 v, __m128 dx, __m128 dy) {
        return _mm_add_ps(_mm_add_ps(v, _mm_mul_ps(dx, fx)), _mm_mul_ps(dy, fy));
    };
    __m128 zquv = start(ss.zquv, ss.zquvDx, ss.zquvDy), uv1 = start(ss.uv1, ss.uv1Dx, ss.uv1Dy);
    __m128 colour = start(ss.colour, ss.colourDx, ss.colourDy), spec = start(ss.spec, ss.specDx, ss.specDy);
    const __m128 one = _mm_set1_ps(1.0f), zero4 = _mm_setzero_ps(), depthScale = _mm_set1_ps(65535.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128i zero = _mm_setzero_si128(), white = _mm_set1_epi16(255);
    // set1_epi32 repeats the factor in every 32-bit lane. Widening the low eight bytes gives two
    // pixels of 16-bit channels, the layout Inputs holds.
    const __m128i factor = _mm_unpacklo_epi8(_mm_set1_epi32(int32_t(ss.factor)), zero);
    // Four copies of the flat colour in the byte form Channels4 returns, so both diffuse sources
    // unpack alike.
    const __m128i flat = _mm_set1_epi32(int32_t(ss.flatColour));
    // As in the general span: footprints for every fourth drawn pixel, held in between.
    LevelChoice level[kTextureStageCount];
    for (int i = 0; i < ss.stageCount; ++i) level[i] = ss.stages[i].first;
    // Starting at 4 makes the first drawn pixel of the span refresh its footprint.
    int footprintAge = 4;
    alignas(16) float ws[4], us[kTexSets3D][4], vs[kTexSets3D][4], uFixed[kTexSets3D][4], vFixed[kTexSets3D][4];
    alignas(16) uint32_t colours[kChunk];
    __m128i tex[kTextureStageCount][4] = {};  // lanes not drawn keep stale texels
    // Span index of the first pixel of the pending run in colours, or -1 when there is none.
    int runStart = -1;
    for (int chunk = 0; chunk < n; chunk += kChunk) {
        const int chunkEnd = std::min(n, chunk + kChunk);
        // Composites the pending run, up to but not including `end`, through WriteSpan with the
        // blend set-up, then clears it.
        auto flush = [&](int end) {
            if (runStart >= 0)
                WriteSpan(*ss.target, int(x0 + runStart), int(y), colours + (runStart - chunk), end - runStart,
                          *ss.blend);
            runStart = -1;
        };
        for (int i = chunk; i < chunkEnd; i += 4) {
            // The last group of a chunk may hold one to three pixels. Stepping still runs for all
            // four lanes, but only the valid ones are used.
            const int lanes = std::min(4, chunkEnd - i);
            __m128 a[4], c[4], b[4], sp[4];
            Step4(zquv, ss.zquvDx, a);
            if (ss.secondSet) Step4(uv1, ss.uv1Dx, b);
            if (ss.gouraud) Step4(colour, ss.colourDx, c);
            if (ss.specular) Step4(spec, ss.specDx, sp);
            _MM_TRANSPOSE4_PS(a[0], a[1], a[2], a[3]);  // now z, q, U, V of the four pixels
            // Lane k is all ones when k < lanes; with lanes = 3, lanes 0 to 2 are set.
            __m128i valid = _mm_cmplt_epi32(_mm_set_epi32(3, 2, 1, 0), _mm_set1_epi32(lanes));
            // Depth in 0..65535: z is held within 0..1, scaled, and rounded by adding 0.5 and
            // truncating.
            __m128i zi =
                _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_min_ps(_mm_max_ps(a[0], zero4), one), depthScale), half));
            __m128i passMask = valid;
            if (test) {
                __m128i stored;
                // A full group reads four stored depths in one 64-bit load. A partial group reads
                // only the values inside the span, so it never reads past the row's end.
                if (lanes == 4) {
                    stored = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(depthRow + i)), zero);
                } else {
                    __m128i part = _mm_cvtsi32_si128(depthRow[i]);
                    if (lanes > 1) part = _mm_insert_epi16(part, depthRow[i + 1], 1);
                    if (lanes > 2) part = _mm_insert_epi16(part, depthRow[i + 2], 2);
                    stored = _mm_unpacklo_epi16(part, zero);
                }
                passMask = _mm_and_si128(DepthPasses4(ss.depthFunc, zi, stored), valid);
            }
            int passBits = _mm_movemask_ps(_mm_castsi128_ps(passMask));
            // When no pixel passes, the skipped pixels still age the footprint, and any pending
            // run ends before them.
            if (passBits == 0) {
                footprintAge += lanes;
                flush(i);
                continue;
            }
            // 1 / q per pixel. It turns the stepped U, V and colours into their perspective
            // values.
            __m128 w = _mm_div_ps(one, a[1]);
            _mm_store_ps(ws, w);
            __m128 u = _mm_mul_ps(a[2], w), v = _mm_mul_ps(a[3], w);
            _mm_store_ps(us[0], u);
            _mm_store_ps(vs[0], v);
            ToUv4(u, uFixed[0]);
            ToUv4(v, vFixed[0]);
            if (ss.secondSet) {
                _MM_TRANSPOSE4_PS(b[0], b[1], b[2], b[3]);
                u = _mm_mul_ps(b[0], w);
                v = _mm_mul_ps(b[1], w);
                _mm_store_ps(us[1], u);
                _mm_store_ps(vs[1], v);
                ToUv4(u, uFixed[1]);
                ToUv4(v, vFixed[1]);
            }
            // The increment runs for every lane, drawn or not, so footprintAge counts pixels,
            // while refreshes happen only at drawn pixels.
            for (int j = 0; j < lanes; ++j, ++footprintAge) {
                if (!(passBits >> j & 1)) continue;
                bool refresh = footprintAge >= 4;
                if (refresh) footprintAge = 0;
                for (int s = 0; s < ss.stageCount; ++s) {
                    const StagedSpanSetup::StageSetup& st = ss.stages[s];
                    if (!st.textured) continue;
                    const int t = st.set;
                    if (st.lodNeeded && refresh) {
                        // d(U/Q)/dx = (dU/dx - u dQ/dx) / Q, in level-0 texels.
                        float wj = ws[j], uj = us[t][j], vj = vs[t][j];
                        // The quotient rule on U / Q: w is 1 / Q and uj is already U / Q, so each
                        // term is (dU - u dQ) / Q, scaled into texels.
                        float dudx = (ss.dU[t] - uj * ss.dq) * wj * st.sw, dvdx = (ss.dV[t] - vj * ss.dq) * wj * st.sh;
                        float dudy = (ss.dUdy[t] - uj * ss.dqdy) * wj * st.sw;
                        float dvdy = (ss.dVdy[t] - vj * ss.dqdy) * wj * st.sh;
                        float m2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
                        // A NaN or infinite m2 fails the comparison and is replaced by 1e30, so
                        // ChooseLevel always gets a finite value.
                        level[s] = ChooseLevel(*st.stage, *st.mips, m2 < 1e30f ? m2 : 1e30f);
                    }
                    // Pixels between refreshes reuse the level chosen last for this stage.
                    tex[s][j] = Texel16(level[s], st.mips->masked, int64_t(uFixed[t][j]), int64_t(vFixed[t][j]));
                }
            }
            __m128i diffuse = ss.gouraud ? Channels4(c[0], c[1], c[2], c[3], w) : flat;
            // lo holds pixels 0 and 1 and hi holds pixels 2 and 3. current starts as the diffuse
            // colour before the first stage.
            Inputs lo{_mm_unpacklo_epi8(diffuse, zero), zero, white, factor};
            Inputs hi{_mm_unpackhi_epi8(diffuse, zero), zero, white, factor};
            lo.current = lo.diffuse;
            hi.current = hi.diffuse;
            for (int s = 0; s < ss.stageCount; ++s) {
                const StagedSpanSetup::StageSetup& st = ss.stages[s];
                if (st.textured) {
                    // Each Texel16 result's low 64 bits hold one pixel's four channels, so two of
                    // them fill one Inputs register.
                    lo.texture = _mm_unpacklo_epi64(tex[s][0], tex[s][1]);
                    hi.texture = _mm_unpacklo_epi64(tex[s][2], tex[s][3]);
                } else {
                    // An untextured stage reads white, 255 on every channel, as its texture
                    // argument.
                    lo.texture = hi.texture = white;
                }
                // Stages run in order, each reading the previous stage's current.
                lo.current = RunStage(*st.stage, lo);
                hi.current = RunStage(*st.stage, hi);
            }
            __m128i result = _mm_packus_epi16(lo.current, hi.current);
            if (ss.specular) {
                // Channel() of each (the alpha lane is zero), added with saturation.
                result = _mm_adds_epu8(result, Channels4(sp[0], sp[1], sp[2], sp[3], w));
            }
            alignas(16) uint32_t out[4], zo[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(out), result);
            // out[j] >> 24 is the top byte, the alpha lane. A failing pixel is dropped, but its
            // depth is not written either.
            if (ss.alphaTest)
                for (int j = 0; j < lanes; ++j)
                    if ((passBits >> j & 1) && !AlphaTestPasses(*ss.alphaStates, out[j] >> 24)) passBits &= ~(1 << j);
            // passBits can be 0xF only when all four lanes are valid, so this store stays inside
            // the row.
            if (ss.direct && passBits == 0xF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), result);
                if (write) {
                    // packs_epi32 saturates as signed. Shifting 0..65535 down by 32768 first fits
                    // the signed range, and the wrapping 16-bit add restores the value. For
                    // example, 65535 becomes 32767, then 32767 - 32768 wraps to 0xFFFF.
                    __m128i z16 = _mm_packs_epi32(_mm_sub_epi32(zi, _mm_set1_epi32(32768)), zero);
                    z16 = _mm_add_epi16(z16, _mm_set1_epi16(int16_t(-32768)));
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(depthRow + i), z16);
                }
                continue;
            }
            _mm_store_si128(reinterpret_cast<__m128i*>(zo), zi);
            // Direct spans store each passing pixel on its own. Other spans append it to the
            // pending run, and a failing pixel ends that run so it is not composited.
            for (int j = 0; j < lanes; ++j) {
                if (passBits >> j & 1) {
                    if (write) depthRow[i + j] = uint16_t(zo[j]);
                    if (ss.direct) {
                        row[i + j] = out[j];
                    } else {
                        colours[i + j - chunk] = out[j];
                        if (runStart < 0) runStart = i + j;
                    }
                } else if (!ss.direct) {
                    flush(i + j);
                }
            }
        }
        // The colours buffer is reused by the next chunk, so any run still pending must be
        // composited here.
        flush(chunkEnd);
    }
}

}  // namespace gfx
