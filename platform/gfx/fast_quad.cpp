// Fast path for the engine's everyday primitive: an axis-aligned rectangle made of two
// triangles, one colour, texture coordinates running along the axes. Coverage, texture
// coordinates and filtering are computed exactly as the general rasteriser computes them,
// only once per row and column instead of once per pixel.

#include <algorithm>
#include <vector>

#include "platform/gfx/pixel_ops.h"
#include "platform/gfx/raster_setup.h"

namespace gfx {

namespace {

constexpr int kChunk = 256;

int64_t CeilDivS(int64_t a) { return -int64_t(FloorDiv(-i128(a), kSub)); }

i128 Area(const Vtx* t) {
  return i128(t[1].x - t[0].x) * (t[2].y - t[0].y) - i128(t[1].y - t[0].y) * (t[2].x - t[0].x);
}

bool Culled(const DrawSetup& s, i128 area) {
  return area == 0 || (s.cull == kCullCcw && area < 0) || (s.cull == kCullCw && area > 0);
}

bool Over(i128 n, int32_t size, int64_t span) {
  if (n < 0) n = -n;
  return n * kSub * size > i128(span) * (i128(1) << 24);
}

// Texture coordinate at pixel p (in pixels) of an axis from edge e0 (value a0) to e1 (a1).
int64_t AxisValue(int64_t p, int64_t e0, int64_t e1, int64_t a0, int64_t a1) {
  if (a0 == a1) return a0;
  return int64_t(a0 + FloorDiv(i128(a1 - a0) * (p * kSub - e0), e1 - e0));
}

int64_t ClampUv(int64_t v) {
  const int64_t lim = int64_t(1) << 38;
  return std::clamp(v, -lim, lim);
}

}  // namespace

bool TryDrawQuad(const DrawSetup& s, const Vtx* t0, const Vtx* t1) {
  const Vtx* all[6] = {&t0[0], &t0[1], &t0[2], &t1[0], &t1[1], &t1[2]};
  for (const Vtx* v : all)
    if (!v->ok || v->colour != t0[0].colour) return false;
  int64_t xa = t0[0].x, xb = t0[0].x, ya = t0[0].y, yb = t0[0].y;
  for (const Vtx* v : all) {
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
    const Vtx* t = k == 0 ? t0 : t1;
    int seen = 0;
    for (int i = 0; i < 3; ++i) {
      if ((t[i].x != xa && t[i].x != xb) || (t[i].y != ya && t[i].y != yb)) return false;
      seen |= 1 << ((t[i].x == xb ? 1 : 0) | (t[i].y == yb ? 2 : 0));
    }
    if (__builtin_popcount(seen) != 3) return false;
    missing[k] = __builtin_ctz(~seen & 0xF);
  }
  if ((missing[0] ^ missing[1]) != 3) return false;
  if (Culled(s, Area(t0)) || Culled(s, Area(t1))) return false;

  // Texture coordinates: u a function of x alone, v of y alone.
  int64_t ua = 0, ub = 0, va = 0, vb = 0;
  if (s.anyTexture) {
    bool haveUa = false, haveUb = false, haveVa = false, haveVb = false;
    for (const Vtx* v : all) {
      int64_t& u = v->x == xa ? ua : ub;
      bool& hu = v->x == xa ? haveUa : haveUb;
      if (hu && u != v->u) return false;
      u = v->u;
      hu = true;
      int64_t& w = v->y == ya ? va : vb;
      bool& hv = v->y == ya ? haveVa : haveVb;
      if (hv && w != v->v) return false;
      w = v->v;
      hv = true;
    }
  }

  const Target& t = s.target;
  int64_t x0 = std::max<int64_t>(t.left, CeilDivS(xa));
  int64_t x1 = std::min<int64_t>(t.right, CeilDivS(xb));  // exclusive
  int64_t y0 = std::max<int64_t>(t.top, CeilDivS(ya));
  int64_t y1 = std::min<int64_t>(t.bottom, CeilDivS(yb));
  if (x0 >= x1 || y0 >= y1) return true;
  int n = int(x1 - x0);
  uint32_t diffuse = t0[0].colour;

  if (!s.anyTexture) {
    uint32_t src = ShadePixel(s, diffuse, 0, 0, 0);
    for (int64_t y = y0; y < y1; ++y) WriteConstSpan(t, int(x0), int(y), src, n, s.blend);
    return true;
  }

  uint32_t mask = 0;
  for (int i = 0; i < s.stageCount; ++i) {
    const Stage& st = s.stages[i];
    if (!st.usesTexture || !st.sampler.texels) continue;
    bool minified = Over(ub - ua, st.sampler.width, xb - xa) || Over(vb - va, st.sampler.height, yb - ya);
    if ((minified ? st.sampler.minFilter : st.sampler.magFilter) >= kFilterLinear) mask |= 1u << i;
  }

  std::vector<int64_t> us(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) us[size_t(i)] = ClampUv(AxisValue(x0 + i, xa, xb, ua, ub));

  uint32_t span[kChunk];
  const Stage& st = s.stages[0];
  bool single = s.stageCount == 1 && st.usesTexture && st.sampler.texels;
  if (!single) {
    for (int64_t y = y0; y < y1; ++y) {
      int64_t v = ClampUv(AxisValue(y, ya, yb, va, vb));
      for (int done = 0; done < n; done += kChunk) {
        int k = std::min(kChunk, n - done);
        for (int i = 0; i < k; ++i) span[i] = ShadePixel(s, diffuse, us[size_t(done + i)], v, mask);
        WriteSpan(t, int(x0 + done), int(y), span, k, s.blend);
      }
    }
    return true;
  }

  // One textured stage: texel columns once per column, rows once per row.
  const Sampler& sm = st.sampler;
  bool plainModulate = st.colour.op == kTopModulate && st.alpha.op == kTopModulate &&
                       st.colour.arg1 == kTaTexture && st.alpha.arg1 == kTaTexture &&
                       (st.colour.arg2 == kTaDiffuse || st.colour.arg2 == kTaCurrent) &&
                       (st.alpha.arg2 == kTaDiffuse || st.alpha.arg2 == kTaCurrent);
  bool identity = plainModulate && diffuse == 0xFFFFFFFFu;
  auto finish = [&](uint32_t* px, int k) {
    if (identity) return;
    if (plainModulate) {
      for (int i = 0; i < k; ++i) px[i] = ModulateArgb(px[i], diffuse);
      return;
    }
    for (int i = 0; i < k; ++i) px[i] = CombineStages(s, diffuse, &px[i]);
  };

  if (!(mask & 1)) {
    std::vector<int32_t> col(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
      col[size_t(i)] = AddressTexel(TexelPos(us[size_t(i)], sm.width) >> kUvShift, sm.width, sm.addressU);
    for (int64_t y = y0; y < y1; ++y) {
      int64_t v = ClampUv(AxisValue(y, ya, yb, va, vb));
      int32_t row = AddressTexel(TexelPos(v, sm.height) >> kUvShift, sm.height, sm.addressV);
      const uint32_t* texRow = row < 0 ? nullptr : sm.texels + size_t(row) * sm.stride;
      for (int done = 0; done < n; done += kChunk) {
        int k = std::min(kChunk, n - done);
        const int32_t* c = col.data() + done;
        if (texRow) {
          for (int i = 0; i < k; ++i) span[i] = c[i] < 0 ? sm.border : texRow[c[i]];
        } else {
          for (int i = 0; i < k; ++i) span[i] = sm.border;
        }
        finish(span, k);
        WriteSpan(t, int(x0 + done), int(y), span, k, s.blend);
      }
    }
    return true;
  }

  // Bilinear: per column the two texel columns and the weight; per row the two texel rows
  // blended once over the columns in use, then blended across.
  const int64_t half = int64_t(1) << (kUvShift - 1);
  std::vector<int32_t> c0(static_cast<size_t>(n)), c1(static_cast<size_t>(n));
  std::vector<uint8_t> fu(static_cast<size_t>(n));
  int32_t lo = sm.width, hi = -1;
  for (int i = 0; i < n; ++i) {
    int64_t tu = TexelPos(us[size_t(i)], sm.width) - half;
    int64_t iu = tu >> kUvShift;
    fu[size_t(i)] = uint8_t(uint32_t(tu >> (kUvShift - 8)) & 0xFF);
    int32_t a = AddressTexel(iu, sm.width, sm.addressU), b = AddressTexel(iu + 1, sm.width, sm.addressU);
    c0[size_t(i)] = a;
    c1[size_t(i)] = b;
    for (int32_t x : {a, b})
      if (x >= 0) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
  }
  // Column -1 (border) reads the border colour: keep it in slot 0 of the blended row.
  std::vector<uint32_t> blended(size_t(std::max(hi - lo + 1, 0)) + 1);
  uint32_t* vrow = blended.data() + 1;
  for (int i = 0; i < n; ++i) {
    c0[size_t(i)] = c0[size_t(i)] < 0 ? -1 : c0[size_t(i)] - lo;
    c1[size_t(i)] = c1[size_t(i)] < 0 ? -1 : c1[size_t(i)] - lo;
  }
  for (int64_t y = y0; y < y1; ++y) {
    int64_t v = ClampUv(AxisValue(y, ya, yb, va, vb));
    int64_t tv = TexelPos(v, sm.height) - half;
    int64_t iv = tv >> kUvShift;
    uint32_t fv = uint32_t(tv >> (kUvShift - 8)) & 0xFF;
    int32_t r0 = AddressTexel(iv, sm.height, sm.addressV), r1 = AddressTexel(iv + 1, sm.height, sm.addressV);
    const uint32_t* row0 = r0 < 0 ? nullptr : sm.texels + size_t(r0) * sm.stride;
    const uint32_t* row1 = r1 < 0 ? nullptr : sm.texels + size_t(r1) * sm.stride;
    vrow[-1] = LerpArgb(sm.border, sm.border, fv);
    for (int32_t x = lo; x <= hi; ++x)
      vrow[x - lo] = LerpArgb(row0 ? row0[x] : sm.border, row1 ? row1[x] : sm.border, fv);
    for (int done = 0; done < n; done += kChunk) {
      int k = std::min(kChunk, n - done);
      for (int i = 0; i < k; ++i) {
        size_t j = size_t(done + i);
        span[i] = LerpArgb(vrow[c0[j]], vrow[c1[j]], fu[j]);
      }
      finish(span, k);
      WriteSpan(t, int(x0 + done), int(y), span, k, s.blend);
    }
  }
  return true;
}

}  // namespace gfx
