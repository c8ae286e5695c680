#pragma once
// Vertex snapping and exact attribute interpolation shared by the rasteriser and the
// fast paths. Positions are snapped to 1/256 pixel; an attribute at a pixel is the exact
// value of the plane through the triangle's vertices, floored (texture coordinates) or
// rounded (colours), so two triangles of one plane agree on every pixel they share.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/gfx/device_impl.h"

namespace gfx {

constexpr int kSubBits = 8;
constexpr int64_t kSub = int64_t(1) << kSubBits;
constexpr int64_t kHalfSub = kSub / 2;
// Vertices beyond this many pixels from the origin are not drawn.
constexpr double kMaxCoord = 1 << 20;

using i128 = __int128;

struct Vtx {
    int64_t x, y;  // 1/256 pixel
    int64_t c[4];  // a, r, g, b
    int64_t u, v;  // texture coordinates, 24 fraction bits
    uint32_t colour;
    bool ok;
};

// floor(d) for |d| < 2^62, without a library call per vertex coordinate.
inline int64_t FloorToInt(double d) {
    int64_t t = int64_t(d);
    return t - (double(t) > d);
}

inline int64_t ToFixed(float f, double scale, double limit) {
    double d = double(f) * scale;
    if (!(d == d)) return 0;
    if (d > limit) d = limit;
    if (d < -limit) d = -limit;
    return FloorToInt(d + 0.5);
}

inline Vtx ReadVertex(const uint8_t* p) {
    TLVertex tv;
    std::memcpy(&tv, p, sizeof tv);
    Vtx v{};
    v.ok = std::isfinite(tv.x) && std::isfinite(tv.y) && std::fabs(tv.x) <= kMaxCoord && std::fabs(tv.y) <= kMaxCoord;
    if (v.ok) {
        v.x = FloorToInt(double(tv.x) * kSub + 0.5);
        v.y = FloorToInt(double(tv.y) * kSub + 0.5);
    }
    v.colour = tv.diffuse;
    v.c[0] = tv.diffuse >> 24;
    v.c[1] = (tv.diffuse >> 16) & 0xFF;
    v.c[2] = (tv.diffuse >> 8) & 0xFF;
    v.c[3] = tv.diffuse & 0xFF;
    // Texture coordinates beyond +-2^14 whole textures are held there.
    const double uvLimit = double(int64_t(1) << 38);
    v.u = ToFixed(tv.u, double(int64_t(1) << 24), uvLimit);
    v.v = ToFixed(tv.v, double(int64_t(1) << 24), uvLimit);
    return v;
}

inline i128 FloorDiv(i128 a, i128 b) {  // b > 0
    // Most values fit 64 bits, where division is a single instruction.
    if (a == i128(int64_t(a)) && b == i128(int64_t(b))) {
        int64_t x = int64_t(a), y = int64_t(b);
        int64_t q = x / y;
        if ((x % y) != 0 && x < 0) --q;
        return q;
    }
    i128 q = a / b;
    if ((a % b) != 0 && a < 0) --q;
    return q;
}

// One attribute stepped exactly along a row: value + r / den, 0 <= r < den.
struct Stepper {
    i128 value = 0;
    i128 r = 0, den = 1;
    i128 stepQ = 0, stepR = 0;
    bool constant = true;

    // The attribute is a0 + (nx * (px - x0) + ny * (py - y0)) / den at subpixel (px, py);
    // `round` adds one half before flooring.
    void Start(int64_t a0, i128 nx, i128 ny, i128 d, int64_t x0, int64_t y0, int64_t px, int64_t py, bool round) {
        den = d;
        constant = (nx == 0 && ny == 0);
        if (constant) {
            value = a0;
            return;
        }
        i128 num = nx * (px - x0) + ny * (py - y0);
        if (round) num += d / 2;
        i128 q = FloorDiv(num, d);
        value = a0 + q;
        r = num - q * d;
        i128 step = nx * kSub;
        stepQ = FloorDiv(step, d);
        stepR = step - stepQ * d;
    }
    void Next() {
        if (constant) return;
        value += stepQ;
        r += stepR;
        if (r >= den) {
            r -= den;
            value += 1;
        }
    }
};

inline int64_t Clamp64(i128 v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : int64_t(v)); }

// Texture coordinates are held within +-2^38 (2^14 whole textures) before sampling.
inline int64_t UvOf(const Stepper& s) {
    const int64_t lim = int64_t(1) << 38;
    return Clamp64(s.value, -lim, lim);
}

inline uint32_t ChannelOf(const Stepper& s) { return uint32_t(Clamp64(s.value, 0, 255)); }

// True when the stage's texture is minified: some texture-coordinate gradient covers more
// than one texel per pixel. gradients are (n / den) per subpixel in 2^-24 units.
inline bool Minified(i128 nux, i128 nuy, i128 nvx, i128 nvy, i128 den, int32_t w, int32_t h) {
    auto over = [&](i128 n, int32_t size) {
        if (n < 0) n = -n;
        return n * kSub * size > den * (i128(1) << 24);
    };
    return over(nux, w) || over(nuy, w) || over(nvx, h) || over(nvy, h);
}

// Bit i set: stage i samples with its linear filter for this primitive.
inline uint32_t LinearMask(const DrawSetup& s, bool minified) {
    uint32_t mask = 0;
    for (int i = 0; i < s.stageCount; ++i) {
        const Sampler& sm = s.stages[i].sampler;
        uint32_t f = minified ? sm.minFilter : sm.magFilter;
        if (s.stages[i].usesTexture && f >= kFilterLinear) mask |= 1u << i;
    }
    return mask;
}

// Quads made of two triangles sharing a diagonal, axis-aligned with texture coordinates
// along the axes, drawn by the fast path (fast_quad.cpp); false to use the general path.
bool TryDrawQuad(const DrawSetup& s, const Vtx* const* t0, const Vtx* const* t1);

}  // namespace gfx
