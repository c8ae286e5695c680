#pragma once
// Per-pixel arithmetic shared by the general rasteriser and its fast paths, so that both
// produce the same pixels: 8-bit channel maths, texture addressing and filtering, the
// texture-stage operations and the blend equation.

#include <algorithm>
#include <cstdint>

#include "platform/gfx/device_impl.h"

namespace gfx {

// Texture coordinates travel as fixed point with 24 fraction bits (1.0 = one whole texture).
constexpr int kUvShift = 24;

// round(x / 255) for 0 <= x <= 65535.
inline uint32_t Div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}
inline uint32_t Mul8(uint32_t a, uint32_t b) { return Div255(a * b); }

inline uint32_t Ch(uint32_t c, int shift) { return (c >> shift) & 0xFF; }
inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// (a * (256 - f) + b * f + 128) >> 8 on every channel; f in 0..255.
inline uint32_t LerpArgb(uint32_t a, uint32_t b, uint32_t f) {
    uint32_t nf = 256 - f;
    uint32_t rb = ((a & 0x00FF00FFu) * nf + (b & 0x00FF00FFu) * f + 0x00800080u) >> 8;
    uint32_t ag = (((a >> 8) & 0x00FF00FFu) * nf + ((b >> 8) & 0x00FF00FFu) * f + 0x00800080u);
    return (rb & 0x00FF00FFu) | (ag & 0xFF00FF00u);
}

inline uint32_t ModulateArgb(uint32_t a, uint32_t b) {
    return Pack(Mul8(Ch(a, 24), Ch(b, 24)), Mul8(Ch(a, 16), Ch(b, 16)), Mul8(Ch(a, 8), Ch(b, 8)),
                Mul8(Ch(a, 0), Ch(b, 0)));
}

// A texel index after addressing; -1 means "outside, use the border colour".
inline int32_t AddressTexel(int64_t i, int32_t n, uint32_t mode) {
    switch (mode) {
    case kAddressWrap: {
        int64_t m = i % n;
        return int32_t(m < 0 ? m + n : m);
    }
    case kAddressMirror: {
        int64_t p = int64_t(n) * 2;
        int64_t m = i % p;
        if (m < 0) m += p;
        return int32_t(m < n ? m : p - 1 - m);
    }
    case kAddressBorder: return (i < 0 || i >= n) ? -1 : int32_t(i);
    case kAddressMirrorOnce: {
        int64_t m = i < 0 ? -1 - i : i;
        return int32_t(m >= n ? n - 1 : m);
    }
    default:  // clamp, and unknown modes
        return int32_t(i < 0 ? 0 : (i >= n ? n - 1 : i));
    }
}

inline uint32_t Texel(const Sampler& s, int32_t x, int32_t y, uint32_t border) {
    if (x < 0 || y < 0) return border;
    return s.texels[size_t(y) * s.stride + x];
}

// Texel-space position with 24 fraction bits of a normalised coordinate.
inline int64_t TexelPos(int64_t uv, int32_t size) { return uv * size; }

inline uint32_t SamplePoint(const Sampler& s, int64_t u, int64_t v, uint32_t border) {
    int32_t x = AddressTexel(TexelPos(u, s.width) >> kUvShift, s.width, s.addressU);
    int32_t y = AddressTexel(TexelPos(v, s.height) >> kUvShift, s.height, s.addressV);
    return Texel(s, x, y, border);
}

// Bilinear: texel centres sit at half-texel positions; weights have 8 bits. The two rows
// are blended first, then the two columns.
inline uint32_t SampleLinear(const Sampler& s, int64_t u, int64_t v, uint32_t border) {
    int64_t tu = TexelPos(u, s.width) - (int64_t(1) << (kUvShift - 1));
    int64_t tv = TexelPos(v, s.height) - (int64_t(1) << (kUvShift - 1));
    int64_t iu = tu >> kUvShift, iv = tv >> kUvShift;
    uint32_t fu = uint32_t(tu >> (kUvShift - 8)) & 0xFF;
    uint32_t fv = uint32_t(tv >> (kUvShift - 8)) & 0xFF;
    int32_t x0 = AddressTexel(iu, s.width, s.addressU);
    int32_t x1 = AddressTexel(iu + 1, s.width, s.addressU);
    int32_t y0 = AddressTexel(iv, s.height, s.addressV);
    int32_t y1 = AddressTexel(iv + 1, s.height, s.addressV);
    uint32_t c0 = LerpArgb(Texel(s, x0, y0, border), Texel(s, x0, y1, border), fv);
    uint32_t c1 = LerpArgb(Texel(s, x1, y0, border), Texel(s, x1, y1, border), fv);
    return LerpArgb(c0, c1, fu);
}

// One texture-stage operation on one 8-bit channel.
inline uint32_t StageChannel(uint32_t op, uint32_t a1, uint32_t a2, uint32_t diffuseA, uint32_t textureA,
                             uint32_t current) {
    switch (op) {
    case kTopSelectArg1: return a1;
    case kTopSelectArg2: return a2;
    case kTopModulate: return Mul8(a1, a2);
    case kTopModulate2x: return std::min<uint32_t>(255, Mul8(a1, a2) * 2);
    case kTopModulate4x: return std::min<uint32_t>(255, Mul8(a1, a2) * 4);
    case kTopAdd: return std::min<uint32_t>(255, a1 + a2);
    case kTopAddSigned: {
        int32_t r = int32_t(a1 + a2) - 128;
        return uint32_t(std::clamp(r, 0, 255));
    }
    case kTopAddSigned2x: {
        int32_t r = (int32_t(a1 + a2) - 128) * 2;
        return uint32_t(std::clamp(r, 0, 255));
    }
    case kTopSubtract: return a1 > a2 ? a1 - a2 : 0;
    case kTopAddSmooth: return std::min<uint32_t>(255, a1 + a2 - Mul8(a1, a2));
    case kTopBlendDiffuseAlpha: return Div255(a1 * diffuseA + a2 * (255 - diffuseA));
    case kTopBlendTextureAlpha: return Div255(a1 * textureA + a2 * (255 - textureA));
    default:  // disable and operations the device does not do: pass the current value
        return current;
    }
}

struct StageInputs {
    uint32_t diffuse, current, texture, factor, constant;
};

inline uint32_t StageArg(uint32_t arg, const StageInputs& in) {
    uint32_t v;
    switch (arg & kTaSelectMask) {
    case kTaDiffuse: v = in.diffuse; break;
    case kTaCurrent: v = in.current; break;
    case kTaTexture: v = in.texture; break;
    case kTaTFactor: v = in.factor; break;
    case kTaConstant: v = in.constant; break;
    default: v = 0; break;  // specular and temp: the vertex has none
    }
    if (arg & kTaAlphaReplicate) v = (v & 0xFF000000u) | (v >> 24) * 0x010101u;
    if (arg & kTaComplement) v = ~v;
    return v;
}

// Runs the enabled stages for one pixel, given each stage's sampled texel.
inline uint32_t CombineStages(const DrawSetup& s, uint32_t diffuse, const uint32_t* texels) {
    uint32_t current = diffuse;
    for (int i = 0; i < s.stageCount; ++i) {
        const Stage& st = s.stages[i];
        uint32_t texel = texels[i];
        // The common case, spelled out: modulate texture by diffuse for colour and alpha.
        if (st.colour.op == kTopModulate && st.alpha.op == kTopModulate && st.colour.arg1 == kTaTexture &&
            st.alpha.arg1 == kTaTexture && (st.colour.arg2 == kTaDiffuse || (i == 0 && st.colour.arg2 == kTaCurrent)) &&
            (st.alpha.arg2 == kTaDiffuse || (i == 0 && st.alpha.arg2 == kTaCurrent))) {
            current = diffuse == 0xFFFFFFFFu ? texel : ModulateArgb(texel, diffuse);
            continue;
        }
        StageInputs in{diffuse, current, texel, s.textureFactor, 0};
        uint32_t c1 = StageArg(st.colour.arg1, in), c2 = StageArg(st.colour.arg2, in);
        uint32_t a1 = StageArg(st.alpha.arg1, in) >> 24, a2 = StageArg(st.alpha.arg2, in) >> 24;
        uint32_t da = diffuse >> 24, ta = texel >> 24;
        uint32_t r = StageChannel(st.colour.op, Ch(c1, 16), Ch(c2, 16), da, ta, Ch(current, 16));
        uint32_t g = StageChannel(st.colour.op, Ch(c1, 8), Ch(c2, 8), da, ta, Ch(current, 8));
        uint32_t b = StageChannel(st.colour.op, Ch(c1, 0), Ch(c2, 0), da, ta, Ch(current, 0));
        uint32_t a = StageChannel(st.alpha.op, a1, a2, da, ta, current >> 24);
        current = Pack(a, r, g, b);
    }
    return current;
}

// Samples every stage at (u, v) and combines. `linearMask` bit i: stage i filters linearly.
inline uint32_t ShadePixel(const DrawSetup& s, uint32_t diffuse, int64_t u, int64_t v, uint32_t linearMask) {
    uint32_t texels[kTextureStageCount];
    for (int i = 0; i < s.stageCount; ++i) {
        const Stage& st = s.stages[i];
        texels[i] = 0xFFFFFFFFu;  // a stage without a texture reads opaque white
        if (st.usesTexture && st.sampler.texels) {
            texels[i] = (linearMask >> i & 1) ? SampleLinear(st.sampler, u, v, st.sampler.border)
                                              : SamplePoint(st.sampler, u, v, st.sampler.border);
        }
    }
    return CombineStages(s, diffuse, texels);
}

inline bool AlphaTestPasses(const BlendSetup& b, uint32_t alpha) {
    switch (b.alphaFunc) {
    case kCmpNever: return false;
    case kCmpLess: return alpha < b.alphaRef;
    case kCmpEqual: return alpha == b.alphaRef;
    case kCmpLessEqual: return alpha <= b.alphaRef;
    case kCmpGreater: return alpha > b.alphaRef;
    case kCmpNotEqual: return alpha != b.alphaRef;
    case kCmpGreaterEqual: return alpha >= b.alphaRef;
    default: return true;
    }
}

// Blend factor for one channel; `alphaChannel` picks the alpha rules of the factor.
inline uint32_t BlendFactorOf(uint32_t factor, uint32_t s, uint32_t d, uint32_t sa, uint32_t da, uint32_t constant,
                              bool alphaChannel) {
    switch (factor) {
    case kBlendZero: return 0;
    case kBlendOne: return 255;
    case kBlendSrcColor: return s;
    case kBlendInvSrcColor: return 255 - s;
    case kBlendSrcAlpha: return sa;
    case kBlendInvSrcAlpha: return 255 - sa;
    case kBlendDestAlpha: return da;
    case kBlendInvDestAlpha: return 255 - da;
    case kBlendDestColor: return d;
    case kBlendInvDestColor: return 255 - d;
    case kBlendSrcAlphaSat: return alphaChannel ? 255 : std::min(sa, 255 - da);
    case kBlendFactor: return constant;
    case kBlendInvFactor: return 255 - constant;
    default: return 255;
    }
}

inline uint32_t BlendChannel(uint32_t op, uint32_t s, uint32_t d, uint32_t fs, uint32_t fd) {
    switch (op) {
    case kBlendOpSubtract: {
        int32_t x = int32_t(s * fs) - int32_t(d * fd);
        return x <= 0 ? 0 : Div255(uint32_t(x));
    }
    case kBlendOpRevSubtract: {
        int32_t x = int32_t(d * fd) - int32_t(s * fs);
        return x <= 0 ? 0 : Div255(uint32_t(x));
    }
    case kBlendOpMin: return std::min(s, d);
    case kBlendOpMax: return std::max(s, d);
    default: return Div255(std::min<uint32_t>(s * fs + d * fd, 65025));
    }
}

// The blend equation for one pixel (alpha blending on).
inline uint32_t BlendPixel(const BlendSetup& b, uint32_t src, uint32_t dst) {
    uint32_t srcF = b.src, dstF = b.dst;
    if (srcF == kBlendBothSrcAlpha) {
        srcF = kBlendSrcAlpha;
        dstF = kBlendInvSrcAlpha;
    } else if (srcF == kBlendBothInvSrcAlpha) {
        srcF = kBlendInvSrcAlpha;
        dstF = kBlendSrcAlpha;
    }
    uint32_t sa = src >> 24, da = dst >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t s = Ch(src, shift), d = Ch(dst, shift), k = Ch(b.factor, shift);
        uint32_t fs = BlendFactorOf(srcF, s, d, sa, da, k, false);
        uint32_t fd = BlendFactorOf(dstF, s, d, sa, da, k, false);
        out |= BlendChannel(b.op, s, d, fs, fd) << shift;
    }
    uint32_t asrc = b.separateAlpha ? b.srcAlpha : srcF, adst = b.separateAlpha ? b.dstAlpha : dstF;
    uint32_t aop = b.separateAlpha ? b.opAlpha : b.op;
    uint32_t k = b.factor >> 24;
    uint32_t fs = BlendFactorOf(asrc, sa, da, sa, da, k, true);
    uint32_t fd = BlendFactorOf(adst, sa, da, sa, da, k, true);
    return out | BlendChannel(aop, sa, da, fs, fd) << 24;
}

// Applies the colour write mask: masked-off channels keep the destination.
inline uint32_t MaskWrite(uint32_t mask, uint32_t result, uint32_t dst) {
    uint32_t keep = (mask & 1 ? 0 : 0x00FF0000u) | (mask & 2 ? 0 : 0x0000FF00u) | (mask & 4 ? 0 : 0x000000FFu) |
                    (mask & 8 ? 0 : 0xFF000000u);
    return (result & ~keep) | (dst & keep);
}

// Writes `n` source pixels into an ARGB destination row through alpha test, blending and
// the write mask. The one place where source pixels meet the target.
void CompositeSpan(const BlendSetup& b, uint32_t* dst, const uint32_t* src, int n);
// The same for a constant source colour.
void CompositeConstSpan(const BlendSetup& b, uint32_t* dst, uint32_t src, int n);
// Whether the AVX2 loops run (the processor is checked once at start-up).
bool HaveAvx2();
namespace test {
// Off: the SSE2 loops run even where the processor has AVX2. On: AVX2 where it exists.
void UseAvx2(bool on);
}  // namespace test

// The loop CompositeSpan runs for this blend when it needs no blend states (source-alpha
// blending into 32-bit pixels), so a caller can skip the dispatch per row; null otherwise.
using SpanBlender = void (*)(uint32_t* dst, const uint32_t* src, int n);
SpanBlender DirectSpanBlender(const BlendSetup& b);
// The same blend over pixels read from elsewhere: out = blend(src, under). Null where there
// is none (blends other than source alpha, processors without AVX2).
using SpanBlenderOver = void (*)(uint32_t* out, const uint32_t* under, const uint32_t* src, int n);
SpanBlenderOver DirectSpanBlenderOver(const BlendSetup& b);
// The same for one source colour blended over a row; null when the blend needs the states.
using ConstSpanBlender = void (*)(uint32_t* dst, uint32_t src, int n);
ConstSpanBlender DirectConstSpanBlender(const BlendSetup& b, uint32_t src);
// Both, for a target of any format (converting through ARGB when it is not 32-bit).
void WriteSpan(const Target& t, int x, int y, const uint32_t* src, int n, const BlendSetup& b);
void WriteConstSpan(const Target& t, int x, int y, uint32_t src, int n, const BlendSetup& b);

}  // namespace gfx
