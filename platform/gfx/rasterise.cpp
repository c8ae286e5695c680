// The general rasteriser for pre-transformed vertices. Pixel centres lie on integer
// coordinates; triangles follow the top-left fill rule, lines the diamond-exit rule, so
// shared edges are drawn once and a line from x0 to x1 covers x0 .. x1 - 1 (plus x1 when
// the last-pixel state is on).

#include <algorithm>
#include <utility>

#include "platform/gfx/pixel_ops.h"
#include "platform/gfx/raster_setup.h"

namespace gfx {

namespace {

// Pixels shaded per WriteSpan call: a longer row is shaded and written in pieces of this many, so
// the span buffer stays a fixed size on the stack.
constexpr int kChunk = 256;

// ceil(a / b) for b > 0, as the negated floor of -a / b, narrowed to 64 bits; e.g. a = 300, b =
// 256 gives -floor(-1.17) = 2, and a = -5 gives 0.
int64_t CeilDiv(i128 a, i128 b) { return int64_t(-FloorDiv(-a, b)); }

// Linear-filter mask for a primitive whose texture coordinates change by (nux, nuy, nvx,
// nvy) / den per subpixel.
uint32_t FilterMask(const DrawSetup& s, i128 nux, i128 nuy, i128 nvx, i128 nvy, i128 den) {
    uint32_t mask = 0;
    for (int i = 0; i < s.stageCount; ++i) {
        const Stage& st = s.stages[i];
        if (!st.usesTexture || !st.sampler.texels) continue;
        // Each stage's own texture size decides minification, so stages of one primitive may use
        // different filters; a stage with no texels gets no bit.
        bool minified = Minified(nux, nuy, nvx, nvy, den, st.sampler.width, st.sampler.height);
        uint32_t f = minified ? st.sampler.minFilter : st.sampler.magFilter;
        if (f >= kFilterLinear) mask |= 1u << i;
    }
    return mask;
}

// Points and the per-pixel line path come here: the target's half-open rectangle clips, then one
// pixel is shaded and written as a one-pixel span with the draw's blend.
void PlotPixel(const DrawSetup& s, int64_t x, int64_t y, uint32_t diffuse, int64_t u, int64_t v, uint32_t mask) {
    const Target& t = s.target;
    if (x < t.left || x >= t.right || y < t.top || y >= t.bottom) return;
    uint32_t c = ShadePixel(s, diffuse, u, v, mask);
    WriteSpan(t, int(x), int(y), &c, 1, s.blend);
}

void RasteriseTriangle(const DrawSetup& s, Vtx a, Vtx b, Vtx c, uint32_t flatColour) {
    if (!a.ok || !b.ok || !c.ok) return;
    // Twice the signed area in subpixel units; it is the common denominator of every attribute
    // plane below, and zero means a degenerate triangle that covers nothing.
    i128 area = i128(b.x - a.x) * (c.y - a.y) - i128(b.y - a.y) * (c.x - a.x);
    if (area == 0) return;
    // Positive area is clockwise on the screen (y grows downward).
    if (s.cull == kCullCcw && area < 0) return;
    if (s.cull == kCullCw && area > 0) return;
    // From here the vertices run clockwise with a positive area, so a pixel centre is inside when
    // every edge function is at least that edge's bias.
    if (area < 0) {
        std::swap(b, c);
        area = -area;
    }

    struct Edge {
        int64_t ax, ay, dx, dy, bias;
    };
    const Vtx* vs[3] = {&a, &b, &c};
    Edge edges[3];
    for (int i = 0; i < 3; ++i) {
        const Vtx& p = *vs[i];
        const Vtx& q = *vs[(i + 1) % 3];
        Edge& e = edges[i];
        e.ax = p.x;
        e.ay = p.y;
        e.dx = q.x - p.x;
        e.dy = q.y - p.y;
        // With clockwise order and y downward, top edges are flat with dx > 0 and left edges rise;
        // other edges need an edge value of 1, so a centre exactly on a right or bottom edge goes
        // to the neighbouring triangle only.
        bool topLeft = e.dy < 0 || (e.dy == 0 && e.dx > 0);
        e.bias = topLeft ? 0 : 1;
    }

    const Target& t = s.target;
    int64_t minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    int64_t minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    // Rows whose centres lie within the vertices' y range; e.g. minY = 300 subpixels gives
    // ceil(300 / 256) = 2, since row 1's centre at 256 is above the triangle.
    int64_t y0 = std::max<int64_t>(t.top, CeilDiv(minY, kSub));
    int64_t y1 = std::min<int64_t>(t.bottom - 1, int64_t(FloorDiv(maxY, kSub)));
    int64_t bx0 = std::max<int64_t>(t.left, CeilDiv(minX, kSub));
    int64_t bx1 = std::min<int64_t>(t.right - 1, int64_t(FloorDiv(maxX, kSub)));
    if (y0 > y1 || bx0 > bx1) return;

    // Attribute planes: value = a0 + (nx * (px - a.x) + ny * (py - a.y)) / area.
    auto plane = [&](int64_t A0, int64_t A1, int64_t A2, i128* nx, i128* ny) {
        *nx = i128(A1 - A0) * (c.y - a.y) - i128(A2 - A0) * (b.y - a.y);
        *ny = i128(A2 - A0) * (b.x - a.x) - i128(A1 - A0) * (c.x - a.x);
    };
    // Three equal vertex colours skip the four colour planes: every pixel would get the same
    // colour anyway.
    bool gouraud = !s.flatShade && !(a.colour == b.colour && b.colour == c.colour);
    i128 cn[4][2];
    if (gouraud)
        for (int k = 0; k < 4; ++k) plane(a.c[k], b.c[k], c.c[k], &cn[k][0], &cn[k][1]);
    i128 un[2], vn[2];
    plane(a.u, b.u, c.u, &un[0], &un[1]);
    plane(a.v, b.v, c.v, &vn[0], &vn[1]);
    // One filter choice for the whole triangle, from its texture gradients over the area.
    uint32_t mask = FilterMask(s, un[0], un[1], vn[0], vn[1], area);
    uint32_t constantColour = s.flatShade ? flatColour : a.colour;
    // Without Gouraud colour or texture every pixel has the same source colour, shaded once here
    // and written as constant spans.
    bool constantSource = !gouraud && !s.anyTexture;
    uint32_t constantSrc = constantSource ? ShadePixel(s, constantColour, 0, 0, 0) : 0;

    uint32_t span[kChunk];
    for (int64_t y = y0; y <= y1; ++y) {
        int64_t py = y * kSub;
        int64_t xl = bx0, xr = bx1;
        bool empty = false;
        for (const Edge& e : edges) {
            // For a sloped edge, E >= bias bounds the row's pixel x from one side: rising edges
            // (dy < 0) raise the left end, falling edges lower the right end; a flat edge either
            // keeps or drops the whole row.
            i128 C = i128(e.dx) * (py - e.ay) + i128(e.dy) * e.ax;  // E(px) = C - dy * px
            if (e.dy == 0) {
                if (C < e.bias) empty = true;
            } else if (e.dy < 0) {
                xl = std::max(xl, CeilDiv(e.bias - C, i128(kSub) * -e.dy));
            } else {
                xr = std::min(xr, int64_t(FloorDiv(C - e.bias, i128(kSub) * e.dy)));
            }
        }
        // Rows between vertices can still be empty when the edges cross no pixel centre.
        if (empty || xl > xr) continue;
        int n = int(xr - xl + 1);
        if (constantSource) {
            WriteConstSpan(t, int(xl), int(y), constantSrc, n, s.blend);
            continue;
        }
        // The steppers start exactly at this row's first pixel centre and advance one pixel (256
        // subpixels) at a time with an exact remainder, so long rows do not drift; colours round,
        // texture coordinates floor.
        Stepper cs[4], us, vs2;
        int64_t px = xl * kSub;
        if (gouraud)
            for (int k = 0; k < 4; ++k) cs[k].Start(a.c[k], cn[k][0], cn[k][1], area, a.x, a.y, px, py, true);
        us.Start(a.u, un[0], un[1], area, a.x, a.y, px, py, false);
        vs2.Start(a.v, vn[0], vn[1], area, a.x, a.y, px, py, false);
        for (int done = 0; done < n; done += kChunk) {
            int k = std::min(kChunk, n - done);
            for (int i = 0; i < k; ++i) {
                uint32_t diffuse = constantColour;
                if (gouraud) {
                    diffuse = Pack(ChannelOf(cs[0]), ChannelOf(cs[1]), ChannelOf(cs[2]), ChannelOf(cs[3]));
                    for (auto& st : cs) st.Next();
                }
                span[i] = ShadePixel(s, diffuse, UvOf(us), UvOf(vs2), mask);
                us.Next();
                vs2.Next();
            }
            WriteSpan(t, int(xl + done), int(y), span, k, s.blend);
        }
    }
}

// Value at parameter num / den (0 at vertex a, 1 at vertex b) of one attribute.
int64_t LerpAttr(int64_t A0, int64_t A1, i128 num, i128 den, bool round) {
    // A0 + floor((A1 - A0) * num / den), half a step added first when rounding; e.g. 0 to 255 at
    // num = 128, den = 256 gives floor(32768 / 256) = 128.
    i128 n = i128(A1 - A0) * num;
    if (round) n += den / 2;
    return int64_t(A0 + FloorDiv(n, den));
}

void RasteriseLine(const DrawSetup& s, const Vtx& a, const Vtx& b, bool lastPixel) {
    if (!a.ok || !b.ok) return;
    int64_t dx = b.x - a.x, dy = b.y - a.y;
    // A zero-length line is drawn only as its last pixel: the pixel whose centre is nearest,
    // halves going to the lower pixel (384 subpixels gives pixel 1).
    if (dx == 0 && dy == 0) {
        if (lastPixel)
            PlotPixel(s, CeilDiv(a.x - kHalfSub, kSub), CeilDiv(a.y - kHalfSub, kSub), a.colour, a.u, a.v,
                      FilterMask(s, 0, 0, 0, 0, 1));
        return;
    }
    // Equal spans count as x-major.
    bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    // Work along the major axis; (m, n) are the major and minor coordinates.
    int64_t am = xMajor ? a.x : a.y, an = xMajor ? a.y : a.x;
    int64_t bm = xMajor ? b.x : b.y;
    int64_t dm = xMajor ? dx : dy, dn = xMajor ? dy : dx;
    int64_t first, last;  // pixel range along the major axis, inclusive
    // Forward, a pixel is covered when the line starts before its centre plus half a pixel and
    // reaches that point before the end; e.g. x from 0 to 512 subpixels gives pixels 0 and 1, and
    // pixel 2 only with the last-pixel state on.
    if (dm > 0) {
        first = int64_t(FloorDiv(am - kHalfSub, kSub)) + 1;
        last = int64_t(FloorDiv(bm - kHalfSub, kSub));
        if (lastPixel) ++last;
    } else {
        first = CeilDiv(bm + kHalfSub, kSub);
        last = CeilDiv(am + kHalfSub, kSub) - 1;
        if (lastPixel) --first;
    }
    // Clip the major range to the target.
    const Target& t = s.target;
    first = std::max<int64_t>(first, xMajor ? t.left : t.top);
    last = std::min<int64_t>(last, (xMajor ? t.right : t.bottom) - 1);
    if (first > last) return;

    // num / den is the distance walked from a towards b, 0 at a and 1 at b, whatever the
    // direction.
    i128 den = dm < 0 ? -dm : dm;
    int sign = dm < 0 ? -1 : 1;
    bool gouraud = !s.flatShade && a.colour != b.colour;
    // Texture coordinates change only along the major axis, so the minor gradients are given as
    // zero.
    uint32_t mask = FilterMask(s, i128(b.u - a.u) * (xMajor ? 1 : 0), i128(b.u - a.u) * (xMajor ? 0 : 1),
                               i128(b.v - a.v) * (xMajor ? 1 : 0), i128(b.v - a.v) * (xMajor ? 0 : 1), den);
    if (!gouraud && !s.anyTexture) {
        // One colour: shade once; a line along an axis is a single span.
        uint32_t src = ShadePixel(s, a.colour, 0, 0, 0);
        auto minorAt = [&](int64_t p) {
            i128 num = i128(p * kSub - am) * sign;
            // The line's minor coordinate at the pixel centre, plus half a pixel, floored: the
            // nearest pixel, with halves going to the higher one.
            return int64_t(FloorDiv(i128(an) * den + i128(dn) * num + i128(kHalfSub) * den, den * kSub));
        };
        // A horizontal line keeps one row, so its whole clipped range is one span.
        if (dn == 0 && xMajor) {
            int64_t row = minorAt(first);
            if (row >= t.top && row < t.bottom)
                WriteConstSpan(t, int(first), int(row), src, int(last - first + 1), s.blend);
            return;
        }
        for (int64_t p = first; p <= last; ++p) {
            int64_t q = minorAt(p);
            int64_t x = xMajor ? p : q, y = xMajor ? q : p;
            if (x >= t.left && x < t.right && y >= t.top && y < t.bottom)
                WriteConstSpan(t, int(x), int(y), src, 1, s.blend);
        }
        return;
    }
    for (int64_t p = first; p <= last; ++p) {
        i128 num = i128(p * kSub - am) * sign;  // distance from a along the major axis
        // Minor coordinate of the line at this pixel centre, rounded to the nearest pixel.
        i128 minor = i128(an) * den + i128(dn) * num + i128(kHalfSub) * den;
        int64_t q = int64_t(FloorDiv(minor, den * kSub));
        uint32_t diffuse = a.colour;
        if (gouraud)
            diffuse = Pack(uint32_t(std::clamp<int64_t>(LerpAttr(a.c[0], b.c[0], num, den, true), 0, 255)),
                           uint32_t(std::clamp<int64_t>(LerpAttr(a.c[1], b.c[1], num, den, true), 0, 255)),
                           uint32_t(std::clamp<int64_t>(LerpAttr(a.c[2], b.c[2], num, den, true), 0, 255)),
                           uint32_t(std::clamp<int64_t>(LerpAttr(a.c[3], b.c[3], num, den, true), 0, 255)));
        int64_t u = LerpAttr(a.u, b.u, num, den, false), v = LerpAttr(a.v, b.v, num, den, false);
        if (xMajor)
            PlotPixel(s, p, q, diffuse, u, v, mask);
        else
            PlotPixel(s, q, p, diffuse, u, v, mask);
    }
}

}  // namespace

// count is the number of triangles; each triangle's colour under flat shading comes from its first
// vertex as passed to RasteriseTriangle.
void DrawTriangles(const DrawSetup& s, uint32_t type, uint32_t count, const uint8_t* data, uint32_t stride) {
    auto vertex = [&](uint32_t i) { return ReadVertex(data + size_t(i) * stride); };
    if (type == kTriangleList) {
        for (uint32_t i = 0; i < count; ++i) {
            Vtx t0[3] = {vertex(3 * i), vertex(3 * i + 1), vertex(3 * i + 2)};
            // The list is tried in pairs: a pair the quad path draws is skipped whole, otherwise
            // only the first triangle is rasterised here and the second starts the next pair.
            if (i + 1 < count) {
                Vtx t1[3] = {vertex(3 * i + 3), vertex(3 * i + 4), vertex(3 * i + 5)};
                const Vtx* p0[3] = {&t0[0], &t0[1], &t0[2]};
                const Vtx* p1[3] = {&t1[0], &t1[1], &t1[2]};
                if (TryDrawQuad(s, p0, p1)) {
                    ++i;
                    continue;
                }
            }
            RasteriseTriangle(s, t0[0], t0[1], t0[2], t0[0].colour);
        }
    } else if (type == kTriangleStrip) {
        // A two-triangle strip is four vertices; the second triangle is given as (2, 1, 3) so both
        // have the same winding for the quad test.
        if (count == 2) {
            Vtx v[4] = {vertex(0), vertex(1), vertex(2), vertex(3)};
            const Vtx* t0[3] = {&v[0], &v[1], &v[2]};
            const Vtx* t1[3] = {&v[2], &v[1], &v[3]};
            if (TryDrawQuad(s, t0, t1)) return;
        }
        if (s.target.owing) PayOwedRows(s.target.owing);
        Vtx v0 = vertex(0), v1 = vertex(1);
        for (uint32_t i = 0; i < count; ++i) {
            // Triangle i uses vertices i, i + 1 and i + 2, so a strip reads count + 2 vertices.
            Vtx v2 = vertex(i + 2);
            // Odd triangles are turned round so that the whole strip keeps one winding.
            if (i & 1)
                RasteriseTriangle(s, v1, v0, v2, v0.colour);
            else
                RasteriseTriangle(s, v0, v1, v2, v0.colour);
            v0 = v1;
            v1 = v2;
        }
    } else if (type == kTriangleFan) {
        // Triangle i is (i + 1, i + 2, 0), the same rotation as (0, i + 1, i + 2), so winding and
        // culling match the fan's order.
        Vtx centre = vertex(0);
        Vtx prev = vertex(1);
        for (uint32_t i = 0; i < count; ++i) {
            Vtx next = vertex(i + 2);
            RasteriseTriangle(s, prev, next, centre, prev.colour);
            prev = next;
        }
    }
}

// A list reads 2 * count vertices; a strip reads count + 1 and shares each joint vertex.
void DrawLines(const DrawSetup& s, uint32_t type, uint32_t count, const uint8_t* data, uint32_t stride) {
    auto vertex = [&](uint32_t i) { return ReadVertex(data + size_t(i) * stride); };
    if (type == kLineList) {
        for (uint32_t i = 0; i < count; ++i) RasteriseLine(s, vertex(2 * i), vertex(2 * i + 1), s.lastPixel);
    } else {
        // In a strip only the final segment gets its last pixel, so joints are drawn once.
        Vtx a = vertex(0);
        for (uint32_t i = 0; i < count; ++i) {
            Vtx b = vertex(i + 1);
            RasteriseLine(s, a, b, s.lastPixel && i + 1 == count);
            a = b;
        }
    }
}

// Each point is the pixel nearest its vertex; zero gradients are never minified, so stages use
// their magnification filter.
void DrawPoints(const DrawSetup& s, uint32_t count, const uint8_t* data, uint32_t stride) {
    for (uint32_t i = 0; i < count; ++i) {
        Vtx v = ReadVertex(data + size_t(i) * stride);
        if (!v.ok) continue;
        PlotPixel(s, CeilDiv(v.x - kHalfSub, kSub), CeilDiv(v.y - kHalfSub, kSub), v.colour, v.u, v.v,
                  FilterMask(s, 0, 0, 0, 0, 1));
    }
}

}  // namespace gfx
