// The 3D rasteriser: triangles by the top-left rule on 1/256-pixel vertices (two
// triangles sharing an edge never both draw a pixel), depth tested against a D16 buffer,
// with colours and texture coordinates interpolated perspective-correctly and textures
// sampled from the mip level the pixel's footprint asks for.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/gfx/pipeline3d/shade3d.h"

namespace gfx {

namespace {

constexpr int kSpan = 256;

// Off in tests only: every triangle takes the general row bounds and the general span, the
// reference for the others.
bool gSpecialisedSpans = true;


bool DepthPasses(uint32_t func, uint32_t z, uint32_t stored) {
    switch (func) {
    case kCmpNever: return false;
    case kCmpLess: return z < stored;
    case kCmpEqual: return z == stored;
    case kCmpLessEqual: return z <= stored;
    case kCmpGreater: return z > stored;
    case kCmpNotEqual: return z != stored;
    case kCmpGreaterEqual: return z >= stored;
    default: return true;
    }
}

// The texel of one stage: level and filter from the squared footprint m2 (level-0 texels
// per pixel, squared; negative: unknown, the most detailed level magnified).
inline uint32_t SampleStage(const Stage& st, const MipChain& mc, float u, float v, float m2) {
    LevelChoice lc = ChooseLevel(st, mc, m2);
    return SampleAt(*lc.sm, ToUv(u), ToUv(v), lc.linear, mc.masked);
}

Needs NeedsOf(const Setup3D& s) {
    Needs n;
    n.specular = s.specular;
    for (int i = 0; i < s.draw.stageCount; ++i) {
        const Stage& st = s.draw.stages[i];
        if (!st.usesTexture) continue;
        n.tex[s.texSetOfStage[i]] = true;
        if (s.mips[i].lodNeeded) n.footprint = true;
    }
    return n;
}

// Shades one pixel; false when the alpha test rejects it. footprint[i] holds stage i's
// footprint, worked out afresh when `refresh` is set and reused otherwise.
inline bool ShadeOne(const Setup3D& s, const Needs& n, const Planes& p, const float* val, bool refresh,
                     float* footprint, uint32_t* out) {
    float w = 1.0f / val[kQ];
    uint32_t diffuse = n.flatColour;
    const float* a = val + kA;
    if (n.gouraud)
        diffuse = Pack(Channel(a[kAttrDiffuse] * w), Channel(a[kAttrDiffuse + 1] * w), Channel(a[kAttrDiffuse + 2] * w),
                       Channel(a[kAttrDiffuse + 3] * w));
    uint32_t texels[kTextureStageCount];
    const DrawSetup& d = s.draw;
    for (int i = 0; i < d.stageCount; ++i) {
        const Stage& st = d.stages[i];
        texels[i] = 0xFFFFFFFFu;
        if (!st.usesTexture) continue;
        int set = s.texSetOfStage[i];
        int k = kA + kAttrTex + 2 * set;
        float u = val[k] * w, v = val[k + 1] * w;
        const MipChain& mc = s.mips[i];
        if (mc.lodNeeded && refresh) {
            // d(U/Q)/dx = (dU/dx - u dQ/dx) / Q, in level-0 texels.
            float sw = float(mc.levels[mc.firstLevel].width), sh = float(mc.levels[mc.firstLevel].height);
            float dudx = (p.dx[k] - u * p.dx[kQ]) * w * sw, dvdx = (p.dx[k + 1] - v * p.dx[kQ]) * w * sh;
            float dudy = (p.dy[k] - u * p.dy[kQ]) * w * sw, dvdy = (p.dy[k + 1] - v * p.dy[kQ]) * w * sh;
            float m2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
            footprint[i] = m2 < 1e30f ? m2 : 1e30f;
        }
        texels[i] = SampleStage(st, mc, u, v, mc.lodNeeded ? footprint[i] : -1.0f);
    }
    uint32_t c = d.stageCount > 0 ? CombineStages(d, diffuse, texels) : diffuse;
    if (n.specular) {
        uint32_t r = std::min<uint32_t>(255, Ch(c, 16) + Channel(a[kAttrSpecular] * w));
        uint32_t g = std::min<uint32_t>(255, Ch(c, 8) + Channel(a[kAttrSpecular + 1] * w));
        uint32_t b = std::min<uint32_t>(255, Ch(c, 0) + Channel(a[kAttrSpecular + 2] * w));
        c = Pack(c >> 24, r, g, b);
    }
    if (d.blend.alphaTest && !AlphaTestPasses(d.blend, c >> 24)) return false;
    *out = c;
    return true;
}

// Which values vary over the primitive; fixed ones are not stepped.
int ActiveValues(const Needs& n, int* list) {
    int count = 0;
    list[count++] = kZ;
    list[count++] = kQ;
    if (n.gouraud)
        for (int k = 0; k < 4; ++k) list[count++] = kA + kAttrDiffuse + k;
    if (n.specular)
        for (int k = 0; k < 3; ++k) list[count++] = kA + kAttrSpecular + k;
    for (int t = 0; t < kTexSets3D; ++t)
        if (n.tex[t]) {
            list[count++] = kA + kAttrTex + 2 * t;
            list[count++] = kA + kAttrTex + 2 * t + 1;
        }
    return count;
}

// Pixels x0 .. x0 + n - 1 of row y, values starting at `val` and stepping by p.dx.
void DrawSpan(const Setup3D& s, const Needs& need, const Planes& p, const int* active, int activeCount, int64_t y,
              int64_t x0, int n, float* val) {
    uint32_t colours[kSpan];
    uint16_t* depthRow = s.depth ? s.depth + size_t(y) * s.depthPitch : nullptr;
    bool test = s.depthTest && depthRow, write = s.depthWrite && depthRow;
    int runStart = -1;
    int64_t spanX = x0;
    int k = 0;
    auto flush = [&](int end) {
        if (runStart >= 0)
            WriteSpan(s.draw.target, int(spanX + runStart), int(y), colours + runStart, end - runStart, s.blend);
        runStart = -1;
    };
    // As in the direct span: footprints every fourth pixel, held in between.
    float footprint[kTextureStageCount] = {};
    int footprintAge = 4;
    for (int i = 0; i < n; ++i, ++k, ++footprintAge) {
        if (k == kSpan) {
            flush(kSpan);
            spanX += kSpan;
            k = 0;
        }
        int64_t x = x0 + i;
        bool drawn = true;
        uint32_t z = 0;
        if (test || write) z = DepthValue(val[kZ]);
        if (test && !DepthPasses(s.depthFunc, z, depthRow[x])) drawn = false;
        bool refresh = drawn && footprintAge >= 4;
        if (refresh) footprintAge = 0;
        if (drawn && ShadeOne(s, need, p, val, refresh, footprint, &colours[k])) {
            if (write) depthRow[x] = uint16_t(z);
            if (runStart < 0) runStart = k;
        } else {
            flush(k);
        }
        for (int j = 0; j < activeCount; ++j) val[active[j]] += p.dx[active[j]];
    }
    flush(k);
}

// The everyday lit mesh: Gouraud colour times one texture, opaque, written straight into
// a 32-bit target; the same arithmetic as the general span, without its choices per pixel.
bool FastSpanApplies(const Setup3D& s, const Needs& n) {
    const DrawSetup& d = s.draw;
    if (!n.gouraud || n.specular || d.stageCount != 1 || !d.stages[0].usesTexture || s.texSetOfStage[0] != 0)
        return false;
    const Stage& st = d.stages[0];
    bool colourModulate = st.colour.op == kTopModulate && st.colour.arg1 == kTaTexture &&
                          (st.colour.arg2 == kTaDiffuse || st.colour.arg2 == kTaCurrent);
    bool alphaTexture = st.alpha.op == kTopSelectArg1 && st.alpha.arg1 == kTaTexture;
    bool alphaModulate = st.alpha.op == kTopModulate && st.alpha.arg1 == kTaTexture &&
                         (st.alpha.arg2 == kTaDiffuse || st.alpha.arg2 == kTaCurrent);
    return colourModulate && (alphaTexture || alphaModulate) && s.blend.kind == BlendSetup::kCopy && d.target.inPlace &&
           !d.blend.alphaTest;
}

// What the direct span needs of a triangle, worked out once for all its rows.
struct DirectSpanSetup {
    const Stage* stage;
    const MipChain* mips;
    uint8_t* pixels;
    int32_t pitch;
    uint16_t* depth;
    int32_t depthPitch;
    bool test, write, alphaModulate;
    uint32_t depthFunc;
    LevelChoice firstLevel;  // the level while no footprint is known
    // ChooseLevel's answer without its general cases: unbiased mips only.
    bool mipmapped, biased, minLinear, magLinear;
    int32_t levelFirst, levelLast;
    float sw, sh;  // level-0 size
    float dU, dV, dq, dUdy, dVdy, dqdy;
    // Lanes z, q, U, V; colour lanes b, g, r, a: the byte order of ARGB.
    __m128 zquv, zquvDx, zquvDy, colour, colourDx, colourDy;
    float x0, y0;
};

constexpr int kU = kA + kAttrTex, kV = kA + kAttrTex + 1;
constexpr int kAl = kA + kAttrDiffuse, kR = kAl + 1, kG = kAl + 2, kB = kAl + 3;

DirectSpanSetup MakeDirectSpanSetup(const Setup3D& s, const Planes& p) {
    const DrawSetup& d = s.draw;
    DirectSpanSetup ds;
    ds.stage = &d.stages[0];
    ds.mips = &s.mips[0];
    ds.pixels = d.target.pixels;
    ds.pitch = d.target.pitch;
    ds.depth = s.depth;
    ds.depthPitch = s.depthPitch;
    ds.test = s.depthTest && s.depth;
    ds.write = s.depthWrite && s.depth;
    ds.alphaModulate = ds.stage->alpha.op == kTopModulate;
    ds.depthFunc = s.depthFunc;
    ds.firstLevel = ChooseLevel(*ds.stage, *ds.mips, -1.0f);
    ds.mipmapped = ds.mips->mipmapped;
    ds.biased = ds.mips->lodBias != 0.0f;
    ds.minLinear = ds.stage->sampler.minFilter >= kFilterLinear;
    ds.magLinear = ds.stage->sampler.magFilter >= kFilterLinear;
    ds.levelFirst = ds.mips->firstLevel;
    ds.levelLast = ds.mips->count - 1;
    ds.sw = float(ds.mips->levels[ds.mips->firstLevel].width);
    ds.sh = float(ds.mips->levels[ds.mips->firstLevel].height);
    ds.dU = p.dx[kU];
    ds.dV = p.dx[kV];
    ds.dq = p.dx[kQ];
    ds.dUdy = p.dy[kU];
    ds.dVdy = p.dy[kV];
    ds.dqdy = p.dy[kQ];
    ds.zquv = _mm_set_ps(p.v[kV], p.v[kU], p.v[kQ], p.v[kZ]);
    ds.zquvDx = _mm_set_ps(p.dx[kV], p.dx[kU], p.dx[kQ], p.dx[kZ]);
    ds.zquvDy = _mm_set_ps(p.dy[kV], p.dy[kU], p.dy[kQ], p.dy[kZ]);
    ds.colour = _mm_set_ps(p.v[kAl], p.v[kR], p.v[kG], p.v[kB]);
    ds.colourDx = _mm_set_ps(p.dx[kAl], p.dx[kR], p.dx[kG], p.dx[kB]);
    ds.colourDy = _mm_set_ps(p.dy[kAl], p.dy[kR], p.dy[kG], p.dy[kB]);
    ds.x0 = p.x0;
    ds.y0 = p.y0;
    return ds;
}

// The direct span four pixels at a time. Values start where the general span starts them
// and step pixel by pixel exactly as it steps them, so every lane holds the bits the
// general span would; depth, the reciprocal, the colour and the texel blend then run on
// all four lanes at once.
void DrawModulatedSpan(const DirectSpanSetup& ds, int64_t y, int64_t x0, int n) {
    const Stage& st = *ds.stage;
    const MipChain& mc = *ds.mips;
    uint32_t* row = reinterpret_cast<uint32_t*>(ds.pixels + size_t(y) * ds.pitch) + x0;
    uint16_t* depthRow = ds.depth ? ds.depth + size_t(y) * ds.depthPitch + x0 : nullptr;
    const bool test = ds.test, write = ds.write;
    // v + dx * fx + dy * fy, as the general span starts each value.
    const __m128 fx = _mm_set1_ps(float(x0) - ds.x0), fy = _mm_set1_ps(float(y) - ds.y0);
    __m128 zquv = _mm_add_ps(_mm_add_ps(ds.zquv, _mm_mul_ps(ds.zquvDx, fx)), _mm_mul_ps(ds.zquvDy, fy));
    __m128 colour = _mm_add_ps(_mm_add_ps(ds.colour, _mm_mul_ps(ds.colourDx, fx)), _mm_mul_ps(ds.colourDy, fy));
    const __m128 zquvStep = ds.zquvDx, colourStep = ds.colourDx;
    const __m128 half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.0f), zero4 = _mm_setzero_ps();
    const __m128 depthScale = _mm_set1_ps(65535.0f);
    const __m128i zero = _mm_setzero_si128(), k128 = _mm_set1_epi16(128);
    const __m128i alphaMask = _mm_set1_epi32(int32_t(0xFF000000u));
    // The footprint changes slowly along a span: it is worked out for every fourth drawn
    // pixel and held in between, with the level it selects.
    float m2 = -1.0f;
    LevelChoice level = ds.firstLevel;
    int footprintAge = 4;
    alignas(16) float us[4], vs[4], ws[4], uFixed[4], vFixed[4];
    const __m128 uvLimit = _mm_set1_ps(16384.0f), uvLimitNeg = _mm_set1_ps(-16384.0f);
    const __m128 uvScale = _mm_set1_ps(16777216.0f);
    for (int i = 0; i < n; i += 4) {
        int lanes = std::min(4, n - i);
        __m128 l0 = zquv, l1 = _mm_add_ps(l0, zquvStep), l2 = _mm_add_ps(l1, zquvStep), l3 = _mm_add_ps(l2, zquvStep);
        zquv = _mm_add_ps(l3, zquvStep);
        __m128 c0 = colour, c1 = _mm_add_ps(c0, colourStep), c2 = _mm_add_ps(c1, colourStep),
               c3 = _mm_add_ps(c2, colourStep);
        colour = _mm_add_ps(c3, colourStep);
        _MM_TRANSPOSE4_PS(l0, l1, l2, l3);  // now z, q, U, V of the four pixels
        __m128i valid = _mm_cmplt_epi32(_mm_set_epi32(3, 2, 1, 0), _mm_set1_epi32(lanes));
        __m128i zi = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_min_ps(_mm_max_ps(l0, zero4), one), depthScale), half));
        __m128i passMask = valid;
        if (test) {
            __m128i stored;
            if (lanes == 4) {
                stored = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(depthRow + i)), zero);
            } else {
                __m128i part = _mm_cvtsi32_si128(depthRow[i]);
                if (lanes > 1) part = _mm_insert_epi16(part, depthRow[i + 1], 1);
                if (lanes > 2) part = _mm_insert_epi16(part, depthRow[i + 2], 2);
                stored = _mm_unpacklo_epi16(part, zero);
            }
            passMask = _mm_and_si128(DepthPasses4(ds.depthFunc, zi, stored), valid);
        }
        int passBits = _mm_movemask_ps(_mm_castsi128_ps(passMask));
        if (passBits == 0) {
            footprintAge += lanes;
            continue;
        }
        __m128 w = _mm_div_ps(one, l1);
        __m128 u = _mm_mul_ps(l2, w), v = _mm_mul_ps(l3, w);
        _mm_store_ps(ws, w);
        _mm_store_ps(us, u);
        _mm_store_ps(vs, v);
        // ToUv on four lanes: held within +-2^14 (NaN kept, as the scalar comparisons keep
        // it), then scaled; only the conversion to 64 bits is per pixel.
        _mm_store_ps(uFixed, _mm_mul_ps(_mm_min_ps(uvLimit, _mm_max_ps(uvLimitNeg, u)), uvScale));
        _mm_store_ps(vFixed, _mm_mul_ps(_mm_min_ps(uvLimit, _mm_max_ps(uvLimitNeg, v)), uvScale));
        __m128i tex[4] = {zero, zero, zero, zero};
        for (int j = 0; j < lanes; ++j, ++footprintAge) {
            if (!(passBits >> j & 1)) continue;
            if (mc.lodNeeded && footprintAge >= 4) {
                float wj = ws[j], uj = us[j], vj = vs[j];
                float dudx = (ds.dU - uj * ds.dq) * wj * ds.sw, dvdx = (ds.dV - vj * ds.dq) * wj * ds.sh;
                float dudy = (ds.dUdy - uj * ds.dqdy) * wj * ds.sw, dvdy = (ds.dVdy - vj * ds.dqdy) * wj * ds.sh;
                m2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
                if (!(m2 < 1e30f)) m2 = 1e30f;
                footprintAge = 0;
                if (ds.biased) {
                    level = ChooseLevel(st, mc, m2);
                } else {
                    int32_t index = ds.levelFirst;
                    if (ds.mipmapped)
                        index = std::clamp((Log2Floor(2.0f * m2) >> 1) + ds.levelFirst, ds.levelFirst, ds.levelLast);
                    level = {&mc.levels[index], m2 > 1.0f ? ds.minLinear : ds.magLinear};
                }
            }
            tex[j] = Texel16(level, mc.masked, int64_t(uFixed[j]), int64_t(vFixed[j]));
        }
        __m128i texLo = _mm_unpacklo_epi64(tex[0], tex[1]), texHi = _mm_unpacklo_epi64(tex[2], tex[3]);
        __m128i texel = _mm_packus_epi16(texLo, texHi);
        // The four diffuse colours rounded and held to 0..255 as Channel does, then
        // multiplied into the texels with Mul8's rounding.
        __m128i d0 = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c0, _mm_shuffle_ps(w, w, 0x00)), half));
        __m128i d1 = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c1, _mm_shuffle_ps(w, w, 0x55)), half));
        __m128i d2 = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c2, _mm_shuffle_ps(w, w, 0xAA)), half));
        __m128i d3 = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c3, _mm_shuffle_ps(w, w, 0xFF)), half));
        __m128i diffuse = _mm_packus_epi16(_mm_packs_epi32(d0, d1), _mm_packs_epi32(d2, d3));
        __m128i xLo = _mm_add_epi16(_mm_mullo_epi16(texLo, _mm_unpacklo_epi8(diffuse, zero)), k128);
        __m128i xHi = _mm_add_epi16(_mm_mullo_epi16(texHi, _mm_unpackhi_epi8(diffuse, zero)), k128);
        xLo = _mm_srli_epi16(_mm_add_epi16(xLo, _mm_srli_epi16(xLo, 8)), 8);
        xHi = _mm_srli_epi16(_mm_add_epi16(xHi, _mm_srli_epi16(xHi, 8)), 8);
        __m128i result = _mm_packus_epi16(xLo, xHi);
        if (!ds.alphaModulate)
            result = _mm_or_si128(_mm_andnot_si128(alphaMask, result), _mm_and_si128(alphaMask, texel));
        if (passBits == 0xF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), result);
            if (write) {
                __m128i z16 = _mm_packs_epi32(_mm_sub_epi32(zi, _mm_set1_epi32(32768)), zero);
                z16 = _mm_add_epi16(z16, _mm_set1_epi16(int16_t(-32768)));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(depthRow + i), z16);
            }
        } else {
            alignas(16) uint32_t out[4], zo[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(out), result);
            _mm_store_si128(reinterpret_cast<__m128i*>(zo), zi);
            for (int j = 0; j < lanes; ++j)
                if (passBits >> j & 1) {
                    row[i + j] = out[j];
                    if (write) depthRow[i + j] = uint16_t(zo[j]);
                }
        }
    }
}

}  // namespace

// Every value's plane, two at a time: the values lie side by side from z on, and the sums
// are the scalar ones, in doubles.
void PlanesOf(const ScreenVertex* const* v, const float* xs, const float* ys, Planes* p) {
    static_assert(offsetof(ScreenVertex, rhw) == offsetof(ScreenVertex, z) + 4 * kQ &&
                      offsetof(ScreenVertex, a) == offsetof(ScreenVertex, z) + 4 * kA,
                  "z, rhw and the attributes are one array of values");
    constexpr int kValues = kA + kAttrCount;
    double x1 = xs[1] - xs[0], y1 = ys[1] - ys[0], x2 = xs[2] - xs[0], y2 = ys[2] - ys[0];
    double inv = 1.0 / (x1 * y2 - x2 * y1);
    p->x0 = xs[0];
    p->y0 = ys[0];
    const float* values[3] = {&v[0]->z, &v[1]->z, &v[2]->z};
    const __m128d X1 = _mm_set1_pd(x1), Y1 = _mm_set1_pd(y1), X2 = _mm_set1_pd(x2), Y2 = _mm_set1_pd(y2);
    const __m128d inverse = _mm_set1_pd(inv);
    auto pair = [&](int i, int k) {
        return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(values[i] + k))));
    };
    auto store = [](float* to, __m128d d) { _mm_storel_pi(reinterpret_cast<__m64*>(to), _mm_cvtpd_ps(d)); };
    int k = 0;
    for (; k + 1 < kValues; k += 2) {
        __m128d a0 = pair(0, k), d1 = _mm_sub_pd(pair(1, k), a0), d2 = _mm_sub_pd(pair(2, k), a0);
        store(p->v + k, a0);
        store(p->dx + k, _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d1, Y2), _mm_mul_pd(d2, Y1)), inverse));
        store(p->dy + k, _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d2, X1), _mm_mul_pd(d1, X2)), inverse));
    }
    for (; k < kValues; ++k) {
        double a0 = values[0][k], d1 = values[1][k] - a0, d2 = values[2][k] - a0;
        p->v[k] = float(a0);
        p->dx[k] = float((d1 * y2 - d2 * y1) * inv);
        p->dy[k] = float((d2 * x1 - d1 * x2) * inv);
    }
}

namespace {

// The first pixel column at or right of which a left edge (dy < 0) holds, exactly:
// estimated in floating point, then put right with the integer edge function.
// `estimate` is where the edge crosses the row, in pixels.
int64_t LeftBound(int64_t C, int64_t dy, int64_t bias, double estimate) {
    // Inside where C - dy * x * kSub3 >= bias.
    auto inside = [&](int64_t x) { return C - dy * x * kSub3 >= bias; };
    int64_t x = int64_t(estimate);  // truncated: at the answer or one short of it
    x += !inside(x);                // without a branch, which would go either way
    if (inside(x) && !inside(x - 1)) [[likely]]
        return x;
    while (!inside(x)) ++x;
    while (inside(x - 1)) --x;
    return x;
}

// The last pixel column a right edge (dy > 0) holds at.
int64_t RightBound(int64_t C, int64_t dy, int64_t bias, double estimate) {
    auto inside = [&](int64_t x) { return C - dy * x * kSub3 >= bias; };
    int64_t x = int64_t(estimate);
    x -= !inside(x);
    if (inside(x) && !inside(x + 1)) [[likely]]
        return x;
    while (!inside(x)) --x;
    while (inside(x + 1)) ++x;
    return x;
}

// The rows of a triangle less than eight pixels across and down, as most of a distant
// terrain's are: each row's pixels found by testing the edge functions at eight columns at
// once, with no division. Relative to the pixels tested, the functions fit 32 bits.
struct NarrowRows {
    static bool Applies(int64_t minX, int64_t maxX, int64_t minY, int64_t maxY) {
        return maxX - minX < 8 * kSub3 && maxY - minY < 8 * kSub3;
    }

    __m128i value[3][2];  // each edge's function at columns bx0 .. bx0 + 7 of the current row
    __m128i step[3];      // what a row down adds
    __m128i atLeast[3];   // inside where the function is greater than this (bias - 1)
    int columns;          // the columns within the bounding box

    void Start(const int64_t* X, const int64_t* Y, int64_t bx0, int64_t bx1, int64_t y0) {
        columns = (2 << (bx1 - bx0)) - 1;
        for (int i = 0; i < 3; ++i) {
            int j = i == 2 ? 0 : i + 1;
            int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
            int32_t bias = (dy < 0 || (dy == 0 && dx > 0)) ? 0 : 1;
            // The edge function C - dy x kSub3 of the general rows, at (bx0, y0).
            int32_t base = int32_t(dx * (y0 * kSub3 - Y[i]) - dy * (bx0 * kSub3 - X[i]));
            int32_t column = int32_t(dy * kSub3);
            __m128i lo = _mm_sub_epi32(_mm_set1_epi32(base), _mm_set_epi32(3 * column, 2 * column, column, 0));
            value[i][0] = lo;
            value[i][1] = _mm_sub_epi32(lo, _mm_set1_epi32(4 * column));
            step[i] = _mm_set1_epi32(int32_t(dx * kSub3));
            atLeast[i] = _mm_set1_epi32(bias - 1);
        }
    }

    // The columns of the current row inside all three edges; then the next row.
    int Next() {
        __m128i lo = _mm_and_si128(
            _mm_and_si128(_mm_cmpgt_epi32(value[0][0], atLeast[0]), _mm_cmpgt_epi32(value[1][0], atLeast[1])),
            _mm_cmpgt_epi32(value[2][0], atLeast[2]));
        __m128i hi = _mm_and_si128(
            _mm_and_si128(_mm_cmpgt_epi32(value[0][1], atLeast[0]), _mm_cmpgt_epi32(value[1][1], atLeast[1])),
            _mm_cmpgt_epi32(value[2][1], atLeast[2]));
        for (int i = 0; i < 3; ++i) {
            value[i][0] = _mm_add_epi32(value[i][0], step[i]);
            value[i][1] = _mm_add_epi32(value[i][1], step[i]);
        }
        return (_mm_movemask_ps(_mm_castsi128_ps(lo)) | _mm_movemask_ps(_mm_castsi128_ps(hi)) << 4) & columns;
    }
};

}  // namespace

void PlanSpans3D(Setup3D* s) {
    SpanPlan& plan = s->plan;
    plan.needs = NeedsOf(*s);
    if (s->draw.flatShade) plan.needs.gouraud = false;
    plan.activeCount = ActiveValues(plan.needs, plan.active);
    plan.direct = FastSpanApplies(*s, plan.needs);
    PlanStagedSpan(s);
}

namespace test {
void UseSpecialisedSpans3D(bool on) {
    FinishQueuedDraws3D();  // the draws recorded before are drawn as they were made
    gSpecialisedSpans = on;
}
}  // namespace test

void RasteriseTriangle3D(const Setup3D& s, const RowShare& rows, const ScreenVertex& a, const ScreenVertex& b,
                         const ScreenVertex& c) {
    const ScreenVertex* v[3] = {&a, &b, &c};
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = v[i]->snappedX;
        Y[i] = v[i]->snappedY;
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0) return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }
    const Target& t = s.draw.target;
    int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    int64_t y0 = std::max<int64_t>(t.top, CeilPixel(minY));
    int64_t y1 = std::min<int64_t>(t.bottom - 1, FloorPixel(maxY));
    int64_t bx0 = std::max<int64_t>(t.left, CeilPixel(minX));
    int64_t bx1 = std::min<int64_t>(t.right - 1, FloorPixel(maxX));
    if (y0 > y1 || bx0 > bx1) return;
    int64_t y = rows.NextOwned(y0);
    if (y > y1) return;

    // Each edge's function at the current row, C, stepped row by row (exactly: integers),
    // with where it crosses the row, near `estimate` pixels (stepped too: only a guess).
    struct Edge {
        int64_t dx, dy, bias, C, step;
        double estimate, slope;
    } edges[3];
    const bool narrow = gSpecialisedSpans && NarrowRows::Applies(minX, maxX, minY, maxY);
    NarrowRows narrowRows;
    // Both start at any row with the values stepping would give them there (but for the
    // estimates, which only guess).
    auto startRows = [&](int64_t first) {
        if (narrow) {
            narrowRows.Start(X, Y, bx0, bx1, first);
            return;
        }
        for (int i = 0; i < 3; ++i) {
            int j = (i + 1) % 3;
            Edge& e = edges[i];
            e.dx = X[j] - X[i];
            e.dy = Y[j] - Y[i];
            e.bias = (e.dy < 0 || (e.dy == 0 && e.dx > 0)) ? 0 : 1;
            e.C = e.dx * (first * kSub3 - Y[i]) + e.dy * X[i];
            e.step = e.dx * kSub3;
            e.slope = e.dy != 0 ? double(e.dx) / double(e.dy) : 0.0;
            // base + slope * first, base being where the edge's line meets row 0.
            e.estimate = (double(X[i]) - e.slope * double(Y[i])) * (1.0 / double(kSub3)) + e.slope * double(first);
        }
    };

    // What the pixels need is worked out at the first row with pixels: most far-away
    // triangles have none.
    const SpanPlan& plan = s.plan;
    const int* active = plan.active;
    const int activeCount = plan.activeCount;
    const bool fast = gSpecialisedSpans && plan.direct;
    const bool staged = gSpecialisedSpans && !fast;
    const bool wide = staged && plan.wide;
    bool prepared = false;
    Needs need = plan.needs;
    Planes p;
    DirectSpanSetup direct;
    StagedSpanSetup stagedSetup;
    auto prepare = [&] {
        prepared = true;
        if (s.draw.flatShade) {
            // The first vertex of the primitive gives the colour, taken back out of 1 / w.
            float w = 1.0f / a.rhw;
            float col[4];
            for (int k = 0; k < 4; ++k) col[k] = a.a[kAttrDiffuse + k] * w;
            need.flatColour = Pack(Channel(col[0]), Channel(col[1]), Channel(col[2]), Channel(col[3]));
        }
        float xs[3], ys[3];
        for (int i = 0; i < 3; ++i) {
            xs[i] = float(X[i]) / float(kSub3);
            ys[i] = float(Y[i]) / float(kSub3);
        }
        if (wide) {
            MakeWideSpanSetup(s, v, xs, ys, &stagedSetup);
            return;
        }
        PlanesOf(v, xs, ys, &p);
        if (fast) direct = MakeDirectSpanSetup(s, p);
        if (staged) MakeStagedSpanSetup(s, need, p, &stagedSetup);
    };

    float val[4 + kAttrCount];
    // The staged span takes its rows in batches, so that what it works out per call is
    // worked out once for many rows.
    SpanRow spanRows[kSpanRowBatch];
    int rowCount = 0;
    // A band of the share's rows at a time; one band of all the rows on a single thread.
    for (int64_t bandEnd = y1; y <= y1; y = rows.NextOwned(y)) {
        if (!rows.All()) bandEnd = std::min(y1, y | (RowShare::kBandRows - 1));
        startRows(y);
        for (; y <= bandEnd; ++y) {
            int64_t xl = bx0, xr = bx1;
            bool empty = false;
            if (narrow) {
                const int inside = narrowRows.Next();
                if (inside == 0) continue;
                xl = bx0 + __builtin_ctz(uint32_t(inside));
                xr = bx0 + 31 - __builtin_clz(uint32_t(inside));
            } else {
                for (Edge& e : edges) {
                    if (e.dy == 0) {
                        if (e.C < e.bias) empty = true;
                    } else if (e.dy < 0) {
                        xl = std::max(xl, LeftBound(e.C, e.dy, e.bias, e.estimate));
                    } else {
                        xr = std::min(xr, RightBound(e.C, e.dy, e.bias, e.estimate));
                    }
                    e.C += e.step;
                    e.estimate += e.slope;
                }
            }
            if (empty || xl > xr) continue;
            if (!prepared) prepare();
            if (fast) {
                DrawModulatedSpan(direct, y, xl, int(xr - xl + 1));
                continue;
            }
            if (staged) {
                spanRows[rowCount++] = {int32_t(y), int32_t(xl), int32_t(xr - xl + 1)};
                if (rowCount == kSpanRowBatch) {
                    DrawStagedSpans(stagedSetup, spanRows, rowCount);
                    rowCount = 0;
                }
                continue;
            }
            float fx = float(xl) - p.x0, fy = float(y) - p.y0;
            for (int j = 0; j < activeCount; ++j) {
                int k = active[j];
                val[k] = p.v[k] + p.dx[k] * fx + p.dy[k] * fy;
            }
            DrawSpan(s, need, p, active, activeCount, y, xl, int(xr - xl + 1), val);
        }
    }
    if (rowCount > 0) DrawStagedSpans(stagedSetup, spanRows, rowCount);
}

namespace {

void PlotFragment(const Setup3D& s, const RowShare& rows, const Needs& need, int64_t x, int64_t y, const float* val) {
    const Target& t = s.draw.target;
    if (x < t.left || x >= t.right || y < t.top || y >= t.bottom || !rows.Owns(y)) return;
    Planes p{};
    float copy[4 + kAttrCount];
    std::memcpy(copy, val, sizeof copy);
    DrawSpan(s, need, p, nullptr, 0, y, x, 1, copy);
}

}  // namespace

void RasteriseLine3D(const Setup3D& s, const RowShare& rows, const ScreenVertex& a, const ScreenVertex& b,
                     bool lastPixel) {
    Needs need = NeedsOf(s);
    need.footprint = false;
    float dx = b.x - a.x, dy = b.y - a.y;
    bool xMajor = std::fabs(dx) >= std::fabs(dy);
    float am = xMajor ? a.x : a.y, bm = xMajor ? b.x : b.y;
    float len = bm - am;
    if (len == 0.0f) {
        if (lastPixel) RasterisePoint3D(s, rows, a);
        return;
    }
    // Pixel centres along the major axis from a's to b's (b's only as the last pixel).
    int64_t first, last;
    if (len > 0) {
        first = int64_t(std::ceil(am - 0.5f));
        last = int64_t(std::ceil(bm - 0.5f)) - (lastPixel ? 0 : 1);
    } else {
        first = int64_t(std::floor(am + 0.5f));
        last = int64_t(std::floor(bm + 0.5f)) + (lastPixel ? 0 : 1);
    }
    int64_t step = len > 0 ? 1 : -1;
    const Target& t = s.draw.target;
    int64_t lo = xMajor ? t.left : t.top, hi = (xMajor ? t.right : t.bottom) - 1;
    if (std::max(first, last) < lo || std::min(first, last) > hi) return;
    if ((last - first) * step < 0) return;
    if (need.gouraud && s.draw.flatShade) need.gouraud = false;
    if (!need.gouraud) {
        float w = 1.0f / a.rhw;
        need.flatColour = Pack(Channel(a.a[0] * w), Channel(a.a[1] * w), Channel(a.a[2] * w), Channel(a.a[3] * w));
    }
    float val[4 + kAttrCount];
    for (int64_t m = first;; m += step) {
        if (m >= lo && m <= hi) {
            float f = (float(m) - am) / len;
            f = std::clamp(f, 0.0f, 1.0f);
            float minor = xMajor ? a.y + dy * f : a.x + dx * f;
            int64_t n = int64_t(std::floor(minor + 0.5f));
            val[kZ] = a.z + (b.z - a.z) * f;
            val[kQ] = a.rhw + (b.rhw - a.rhw) * f;
            for (int k = 0; k < kAttrCount; ++k) val[kA + k] = a.a[k] + (b.a[k] - a.a[k]) * f;
            PlotFragment(s, rows, need, xMajor ? m : n, xMajor ? n : m, val);
        }
        if (m == last) break;
    }
}

void RasterisePoint3D(const Setup3D& s, const RowShare& rows, const ScreenVertex& v) {
    Needs need = NeedsOf(s);
    need.footprint = false;
    need.gouraud = false;
    float w = 1.0f / v.rhw;
    need.flatColour = Pack(Channel(v.a[0] * w), Channel(v.a[1] * w), Channel(v.a[2] * w), Channel(v.a[3] * w));
    float val[4 + kAttrCount];
    val[kZ] = v.z;
    val[kQ] = v.rhw;
    for (int k = 0; k < kAttrCount; ++k) val[kA + k] = v.a[k];
    PlotFragment(s, rows, need, int64_t(std::ceil(v.x - 0.5f)), int64_t(std::ceil(v.y - 0.5f)), val);
}

}  // namespace gfx
