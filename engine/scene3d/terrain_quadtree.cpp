/*
 * Builds and queries the terrain quadtree. BuildTerrainNode splits a square into four until it is
 * at most 8 cells across half its side, and each leaf gets a 17 x 17 vertex patch sampled from the
 * wrapping 512 x 512 height field and light map. The two index tables built here are shared by
 * every patch. Segment queries descend the tree, pruning by box, and test each leaf's 512
 * triangles one by one.
 */
#include "engine/scene3d/terrain_quadtree.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Each of the 16 rows gives 34 indices, plus 2 joining indices between rows: 16 * 34 + 15 * 2 =
// 574, which is 572 strip triangles.
std::array<uint16_t, kPatchStripIndexCount> MakeStrip() {
    std::array<uint16_t, kPatchStripIndexCount> s{};
    size_t n = 0;
    for (int i = 0; i < kPatchCells; ++i) {
        for (int j = 0; j < kPatchSide; ++j) {
            s[n++] = uint16_t(j + kPatchSide * i);
            s[n++] = uint16_t(j + kPatchSide * (i + 1));
        }
        // Two repeated indices join the rows with degenerate triangles.
        if (i + 1 < kPatchCells) {
            // Repeats the last vertex of the row just finished, then the first vertex of the next
            // row's lower edge, so the joining triangles have zero area.
            s[n++] = uint16_t(kPatchSide * (i + 1) + 16);
            s[n++] = uint16_t(kPatchSide * (i + 1));
        }
    }
    return s;
}

std::array<uint16_t, kPatchTriangles * 3> MakeTriangles() {
    std::array<uint16_t, kPatchTriangles * 3> t{};
    size_t n = 0;
    for (int i = 0; i < kPatchCells; ++i)
        for (int j = 0; j < kPatchCells; ++j) {
            // e is the top-left vertex of cell (j, i); each cell gives two triangles, (e+1, e,
            // e+17) and (e+1, e+17, e+18).
            int e = j + kPatchSide * i;
            for (int v : {e + 1, e, e + kPatchSide, e + 1, e + kPatchSide, e + kPatchSide + 1}) t[n++] = uint16_t(v);
        }
    return t;
}

void BuildPatch(TerrainNode& node, const TerrainField& field) {
    const float cs = field.cellSize;
    const float h = node.halfSize;
    // The centre is a whole number of cells from the edge; rounding keeps float error in
    // the division from shifting a patch by one sample.
    const int32_t gx = int32_t(std::lround(node.centre[0] / cs)) - 8 + kTerrainHalf;
    const int32_t gz = int32_t(std::lround(node.centre[2] / cs)) - 8 + kTerrainHalf;
    node.vertices.resize(kPatchVertexCount);
    for (int q = 0; q < kPatchSide; ++q) {
        for (int r = 0; r < kPatchSide; ++r) {
            ColouredVertex& v = node.vertices[size_t(q * kPatchSide + r)];
            const int32_t sx = gx + r, sz = gz + q;
            // Positions span the node's own width in 16 steps, so they line up with the samples
            // only when halfSize is 8 cells.
            v.x = node.centre[0] + 2 * h * (float(r) / 16.0f - 0.5f);
            v.z = node.centre[2] + 2 * h * (float(q) / 16.0f - 0.5f);
            // Masking wraps sample indices, so a patch past the field's edge repeats it.
            v.y = field.heights[(sx & kTerrainMask) + (sz & kTerrainMask) * kTerrainSize];
            // The first texture set spans the field once, with v running from 1 at sz = 0 to 0 at
            // sz = 512. The detail set repeats 90 times.
            v.u0 = float(sx) / 512.0f;
            v.v0 = float(512 - sz) / 512.0f;
            v.u1 = v.u0 * 90.0f;
            v.v1 = v.v0 * 90.0f;
            uint32_t grey = 255;
            if (field.lightMap)
                grey = field.lightMap[(sz & (kLightMapSize - 1)) * kLightMapSize + (sx & (kLightMapSize - 1))];
            v.diffuse = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
    }
}

void Sub(const float a[3], const float b[3], float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}
float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
bool Normalise(float v[3]) {
    float len = std::sqrt(Dot(v, v));
    // Zero, NaN and infinite lengths leave v unchanged and report failure.
    if (!(len > 0) || !std::isfinite(len)) return false;
    for (int i = 0; i < 3; ++i) v[i] /= len;
    return true;
}

// Angle between p->a and p->b; -1 when the point is a corner itself.
double AngleAt(const float p[3], const float a[3], const float b[3]) {
    float u[3], w[3];
    Sub(a, p, u);
    Sub(b, p, w);
    if (!Normalise(u) || !Normalise(w)) return -1;
    return std::acos(std::clamp(double(Dot(u, w)), -1.0, 1.0));
}

// Separating-axis test of the segment against the node's box, which is halfSize wide in x and z
// and spans -height..height in y. The segment is taken as its midpoint m plus or minus L along d.
// A zero-length segment keeps d at 0, which makes this a point-in-box test.
bool SegmentHitsBox(const TerrainNode& node, const float from[3], const float to[3]) {
    float d[3];
    Sub(to, from, d);
    const float length = std::sqrt(Dot(d, d));
    if (!Normalise(d)) d[0] = d[1] = d[2] = 0;
    const float L = length * 0.5f;
    const float m[3] = {(from[0] + to[0]) * 0.5f, (from[1] + to[1]) * 0.5f, (from[2] + to[2]) * 0.5f};
    float t[3];
    Sub(node.centre, m, t);
    const float h = node.halfSize, hy = node.height;
    const float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
    // The first three axes are the box's own axes. The last three are the crosses of d with each
    // of them.
    if (std::fabs(t[0]) > ax * L + h) return false;
    if (std::fabs(t[1]) > ay * L + hy) return false;
    if (std::fabs(t[2]) > az * L + h) return false;
    if (std::fabs(t[1] * d[2] - t[2] * d[1]) > hy * az + h * ay) return false;
    if (std::fabs(t[2] * d[0] - t[0] * d[2]) > h * az + h * ax) return false;
    if (std::fabs(t[0] * d[1] - t[1] * d[0]) > h * ay + hy * ax) return false;
    return true;
}

}  // namespace

const std::array<uint16_t, kPatchStripIndexCount>& PatchStripIndices() {
    static const auto strip = MakeStrip();
    return strip;
}

const std::array<uint16_t, kPatchTriangles * 3>& PatchTriangleIndices() {
    static const auto triangles = MakeTriangles();
    return triangles;
}

// Splitting continues while h is more than 8 cells, so a root of h = 256 cells ends in 1024 leaves
// of h = 8 cells.
void BuildTerrainNode(TerrainNode& node, const TerrainField& field, float cx, float cz, float h, float height) {
    node.centre[0] = cx;
    node.centre[1] = 0;
    node.centre[2] = cz;
    node.halfSize = h;
    node.height = height;
    if (8 * field.cellSize < h) {
        const float q = h / 2;
        // The children are in the order (-x, +z), (+x, +z), (+x, -z), (-x, -z) around the centre.
        const float centres[4][2] = {{cx - q, cz + q}, {cx + q, cz + q}, {cx + q, cz - q}, {cx - q, cz - q}};
        for (int i = 0; i < 4; ++i) {
            node.children[i] = std::make_unique<TerrainNode>();
            BuildTerrainNode(*node.children[i], field, centres[i][0], centres[i][1], q, height);
        }
        return;
    }
    BuildPatch(node, field);
}

float TerrainFieldHeight(const TerrainField& field, float x, float z) {
    // Converts world x and z to sample coordinates with sample 256 at the origin; a zero cellSize
    // gives infinity and height 0.
    const double fx = double(kTerrainHalf) + double(x) / field.cellSize;
    const double fz = double(kTerrainHalf) + double(z) / field.cellSize;
    if (!std::isfinite(fx) || !std::isfinite(fz)) return 0;
    // Whole repeats of the field are taken off first, so that any finite position has a
    // sample index, and cells left of the origin interpolate like the others.
    const double wx = std::fmod(fx, double(kTerrainSize)), wz = std::fmod(fz, double(kTerrainSize));
    const double bx = std::floor(wx), bz = std::floor(wz);
    // fmod keeps the sign, so a negative position keeps a negative index that the mask wraps. fx =
    // -0.25 gives ix = -1, read as 511, with tx = 0.75.
    const int32_t ix = int32_t(bx), iz = int32_t(bz);
    const float tx = float(wx - bx), tz = float(wz - bz);
    auto H = [&](int32_t a, int32_t b) {
        return field.heights[(a & kTerrainMask) + (b & kTerrainMask) * kTerrainSize];
    };
    return ((1 - tx) * H(ix, iz) + tx * H(ix + 1, iz)) * (1 - tz) +
           tz * ((1 - tx) * H(ix, iz + 1) + tx * H(ix + 1, iz + 1));
}

bool SegmentHitsTriangle(const float a[3], const float b[3], const float c[3], const float from[3], const float to[3]) {
    float ca[3], ba[3], n[3];
    Sub(c, a, ca);
    Sub(b, a, ba);
    // The normal is (c - a) x (b - a); only its line matters, since the test compares signs on
    // both sides.
    Cross(ca, ba, n);
    if (!Normalise(n)) return false;  // a degenerate triangle has no plane to cross
    const float w = -Dot(n, a);
    const float sFrom = Dot(n, from) + w, sTo = Dot(n, to) + w;
    // Only an end strictly on each side counts, so a segment ending on the plane or lying in it
    // misses.
    if (!(sFrom * sTo < 0)) return false;
    float d[3];
    Sub(to, from, d);
    Normalise(d);
    const float nd = Dot(n, d);
    // d is a unit vector, so t is the distance from `from` to the plane along the segment.
    const float t = nd != 0 ? -sFrom / nd : 0;
    const float p[3] = {from[0] + d[0] * t, from[1] + d[1] * t, from[2] + d[2] * t};
    // The angles the edges subtend at the point sum to a full turn only inside; a point
    // on a corner is inside.
    double sum = 0;
    for (auto [u, v] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
        double angle = AngleAt(p, u, v);
        if (angle < 0) return true;
        sum += angle;
    }
    // The 0.9999 tolerance lets points on an edge, whose angles only just reach a full turn, count
    // as inside.
    return sum >= 0.9999 * kTwoPi;
}

bool SegmentHitsTerrainNode(const TerrainNode& node, const float from[3], const float to[3]) {
    if (!SegmentHitsBox(node, from, to)) return false;
    if (!node.IsLeaf()) {
        for (const auto& child : node.children)
            if (SegmentHitsTerrainNode(*child, from, to)) return true;
        return false;
    }
    // A leaf without a full patch counts as a miss.
    if (node.vertices.size() != kPatchVertexCount) return false;
    const auto& tri = PatchTriangleIndices();
    for (size_t i = 0; i < tri.size(); i += 3) {
        const ColouredVertex& va = node.vertices[tri[i]];
        const ColouredVertex& vb = node.vertices[tri[i + 1]];
        const ColouredVertex& vc = node.vertices[tri[i + 2]];
        const float a[3] = {va.x, va.y, va.z}, b[3] = {vb.x, vb.y, vb.z}, c[3] = {vc.x, vc.y, vc.z};
        if (SegmentHitsTriangle(a, b, c, from, to)) return true;
    }
    return false;
}
