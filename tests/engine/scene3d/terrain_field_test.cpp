/*
 * Checks the terrain building blocks without a running engine. DecodeTerrainMap turns a bitmap's
 * blue channel into a square byte map. TerrainFieldHeight reads and interpolates heights from a
 * TerrainField, wrapping at the edges. The tests also cover the fixed patch index lists, the
 * quadtree that BuildTerrainNode makes and VisitVisibleLeaves culls, and the segment hit tests.
 * Pictures are built in memory and encoded with the gfxutil codecs, so each decoded sample can be
 * compared with the function that made it, and the RampField and Tree fixtures own the arrays that
 * the field and the nodes point into.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/scene3d/terrain_map.h"
#include "engine/scene3d/terrain_quadtree.h"
#include "platform/gfxutil/image_codecs.h"
#include "platform/gfxutil/matrix.h"

namespace {

// A side x side picture whose blue channel is f(x, row) with row 0 at the top.
gfxutil::Picture MakePicture(uint32_t side, uint8_t (*f)(uint32_t, uint32_t)) {
    gfxutil::Picture pic;
    pic.Allocate(side, side);
    // Red and green are fixed non-zero bytes and alpha is opaque, so a decoder that read any
    // channel but blue would disagree with f.
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) pic.Row(y)[x] = 0xFF000000u | 0x123400u | f(x, y);
    return pic;
}

// The sum wraps modulo 256 through the uint8_t cast, so neighbouring rows and columns differ and a
// flipped or shifted read shows; for example (5, 509) gives 3578, stored as 250.
uint8_t Diagonal(uint32_t x, uint32_t y) { return uint8_t(x * 3 + y * 7); }

std::vector<uint8_t> Bmp24(const gfxutil::Picture& pic) {
    std::vector<uint8_t> bytes;
    // The false flag asks for no alpha channel, which the next test's bytes[28] check shows as a
    // 24-bit file; the encoder's result is not checked here.
    gfxutil::EncodeBmp(pic, false, bytes);
    return bytes;
}

TEST(TerrainMap, BlueBytesWithTheBottomRowFirst) {
    auto bytes = Bmp24(MakePicture(512, Diagonal));
    ASSERT_EQ(bytes[28], 24);  // a plain 24-bit file with the 54-byte headers
    std::vector<uint8_t> map;
    ASSERT_TRUE(DecodeTerrainMap(bytes.data(), bytes.size(), 512, map, nullptr));
    ASSERT_EQ(map.size(), 512u * 512u);
    // The map's index is x + z * 512 with z counted from the bitmap's bottom row, so map row z
    // holds picture row 511 - z.
    EXPECT_EQ(map[0], Diagonal(0, 511));
    EXPECT_EQ(map[5 + 2 * 512], Diagonal(5, 509));
    EXPECT_EQ(map[511 + 511 * 512], Diagonal(511, 0));
}

TEST(TerrainMap, LongerHeadersAndOtherDepthsReadTheSame) {
    gfxutil::Picture pic = MakePicture(256, Diagonal);
    auto plain = Bmp24(pic);
    // The same pixels behind a 124-byte info header: the pixel offset moves by 84 bytes.
    std::vector<uint8_t> v5(plain.begin(), plain.begin() + 54);
    v5.insert(v5.end(), 84, 0);
    v5.insert(v5.end(), plain.begin() + 54, plain.end());
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&v5[at], &v, 4); };
    // Patches the header fields at byte offsets 2 (file size), 10 (pixel offset, 54 + 84 = 138)
    // and 14 (info header size), so a reader that honours them finds the pixels again.
    put32(2, uint32_t(v5.size()));
    put32(10, 54 + 84);
    put32(14, 124);
    // A 32-bit file of the same picture.
    std::vector<uint8_t> deep;
    // True asks for an alpha channel, giving 32-bit pixels whose blue bytes must decode to the
    // same map as the 24-bit file.
    ASSERT_TRUE(gfxutil::EncodeBmp(pic, true, deep));

    std::vector<uint8_t> a, b, c;
    std::string why;
    ASSERT_TRUE(DecodeTerrainMap(plain.data(), plain.size(), 256, a, &why)) << why;
    ASSERT_TRUE(DecodeTerrainMap(v5.data(), v5.size(), 256, b, &why)) << why;
    ASSERT_TRUE(DecodeTerrainMap(deep.data(), deep.size(), 256, c, &why)) << why;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
}

TEST(TerrainMap, WrongSizesTruncationAndOtherFormatsAreRefused) {
    std::vector<uint8_t> map;
    std::string why;
    auto small = Bmp24(MakePicture(256, Diagonal));
    // The decoder is told to expect 512, so the 256-side file is refused with its actual size
    // named in the message and the output left empty.
    EXPECT_FALSE(DecodeTerrainMap(small.data(), small.size(), 512, map, &why));
    EXPECT_NE(why.find("256x256"), std::string::npos);
    EXPECT_TRUE(map.empty());

    auto full = Bmp24(MakePicture(512, Diagonal));
    // Half the file cuts off pixel rows and 40 bytes stops inside the headers; the PNG, null and
    // missing-file inputs must each be refused as well.
    EXPECT_FALSE(DecodeTerrainMap(full.data(), full.size() / 2, 512, map, &why));
    EXPECT_FALSE(DecodeTerrainMap(full.data(), 40, 512, map, &why));
    std::vector<uint8_t> png;
    gfxutil::EncodePng(MakePicture(512, Diagonal), false, png);
    EXPECT_FALSE(DecodeTerrainMap(png.data(), png.size(), 512, map, &why));
    EXPECT_FALSE(DecodeTerrainMap(nullptr, 0, 512, map, &why));
    EXPECT_FALSE(ReadTerrainMap("/nonexistent/heights.bmp", 512, map, &why));
}

// Heights h(x, z) = x + 1000 z on a cell size of 1.
struct RampField {
    // The struct owns the samples and field points into them, so a copy of a RampField would still
    // read the original's vector.
    std::vector<float> heights = std::vector<float>(512 * 512);
    TerrainField field;
    explicit RampField(float cellSize = 1.0f) {
        for (int z = 0; z < 512; ++z)
            for (int x = 0; x < 512; ++x) heights[x + z * 512] = float(x + 1000 * z);
        // Only cellSize and heights are set; every other TerrainField member keeps its default, so
        // there is no light map here.
        field.cellSize = cellSize;
        field.heights = heights.data();
    }
};

TEST(TerrainHeight, CentreReadsSample256AndInterpolates) {
    RampField ramp;
    // World (0, 0) maps to grid sample 256 on both axes, giving 256 + 1000 * 256.
    EXPECT_FLOAT_EQ(TerrainFieldHeight(ramp.field, 0, 0), 256 + 1000 * 256);
    EXPECT_FLOAT_EQ(TerrainFieldHeight(ramp.field, 0.25f, 0), 256.25f + 1000 * 256);
    EXPECT_FLOAT_EQ(TerrainFieldHeight(ramp.field, 0, 0.5f), 256 + 1000 * 256.5f);
    RampField wide(4.0f);
    // With cells 4 wide, x = 8 is two cells right (column 258) and z = -4 is one cell back (row
    // 255).
    EXPECT_FLOAT_EQ(TerrainFieldHeight(wide.field, 8, -4), 258 + 1000 * 255);
}

TEST(TerrainHeight, WrapsAtTheEdges) {
    RampField ramp;
    // x = 256 cells reaches column 512, which is column 0 again, and its neighbour 1.
    EXPECT_FLOAT_EQ(TerrainFieldHeight(ramp.field, 256, 0), 0 + 1000 * 256);
    // Half a cell past column 0 interpolates between columns 0 and 1, which the ramp makes 0.5.
    EXPECT_FLOAT_EQ(TerrainFieldHeight(ramp.field, 256.5f, 0), 0.5f + 1000 * 256);
    // Left of the field's edge the samples come from the right-hand columns.
    EXPECT_FLOAT_EQ(TerrainFieldHeight(ramp.field, -257, 0), 511 + 1000 * 256);
    // Between column 511 and column 0 (x = -256.5 is grid 511.5 of the previous repeat).
    EXPECT_FLOAT_EQ(TerrainFieldHeight(ramp.field, -256.5f, 0), 0.5f * 511 + 0.5f * 0 + 1000 * 256);
    // Non-finite positions give 0 instead of a sample at an index taken from them.
    EXPECT_EQ(TerrainFieldHeight(ramp.field, std::numeric_limits<float>::infinity(), 0), 0.0f);
    EXPECT_EQ(TerrainFieldHeight(ramp.field, std::nanf(""), 0), 0.0f);
}

// Each patch is a 17 by 17 grid of vertices (16 by 16 cells), so row i of the strip pairs vertex
// 17i + j with 17(i + 1) + j for j from 0 to 16, 34 entries per row, and rows are joined by two
// repeated indices.
TEST(TerrainPatch, StripAndTriangleIndices) {
    const auto& strip = PatchStripIndices();
    EXPECT_EQ(strip[0], 0);
    EXPECT_EQ(strip[1], 17);
    EXPECT_EQ(strip[33], 33);  // last pair of row 0: 16, 33
    EXPECT_EQ(strip[34], 33);  // joining pair 17(i + 1) + 16, 17(i + 1)
    EXPECT_EQ(strip[35], 17);
    EXPECT_EQ(strip[36], 17);  // row 1 begins
    // Sixteen rows of 34 plus fifteen joining pairs make 574 entries; the last is vertex 288, the
    // grid's far corner.
    EXPECT_EQ(strip[573], 288);
    const auto& tri = PatchTriangleIndices();
    // Each cell gives two triangles from its top-left vertex t: (t+1, t, t+17) and (t+1, t+17,
    // t+18).
    const uint16_t firstCell[6] = {1, 0, 17, 1, 17, 18};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(tri[i], firstCell[i]);
    // The last of 512 triangles (256 cells times two) belongs to cell t = 270 and ends at 270 + 18
    // = 288.
    EXPECT_EQ(tri[511 * 3 + 2], 288);
}

struct Tree {
    RampField ramp;
    TerrainNode root;
    std::vector<uint8_t> light = std::vector<uint8_t>(256 * 256);
    explicit Tree(bool withLight) {
        // i * 31 wraps through uint8_t so the light map holds varied greys; it is only attached to
        // the field when withLight is set.
        for (int i = 0; i < 256 * 256; ++i) light[i] = uint8_t(i * 31);
        if (withLight) ramp.field.lightMap = light.data();
        BuildTerrainNode(root, ramp.field, 0, 0, 256 * ramp.field.cellSize, 512);
    }
    // Counts the leaves VisitVisibleLeaves reports for frustum f, optionally collecting them in
    // visiting order; a null frustum reports every leaf.
    int Leaves(const Frustum* f, std::vector<const TerrainNode*>* out = nullptr) const {
        int n = 0;
        VisitVisibleLeaves(root, f, [&](const TerrainNode& leaf) {
            ++n;
            if (out) out->push_back(&leaf);
        });
        return n;
    }
};

TEST(TerrainQuadtree, ThousandAndTwentyFourPatchesWithTheirSamples) {
    Tree tree(true);
    std::vector<const TerrainNode*> leaves;
    // 512 samples across 16-cell patches give 32 by 32 = 1024 leaves.
    ASSERT_EQ(tree.Leaves(nullptr, &leaves), 1024);
    // The first leaf down the child order (-x +z, four times): its corner sample.
    const TerrainNode& first = *leaves[0];
    // The root's halfSize of 256 is halved down to 8, and the centres -256 + 8 and 256 - 8 put
    // this leaf in the -x +z corner.
    EXPECT_FLOAT_EQ(first.halfSize, 8);
    EXPECT_FLOAT_EQ(first.centre[0], -248);
    EXPECT_FLOAT_EQ(first.centre[2], 248);
    ASSERT_EQ(first.vertices.size(), 289u);
    const ColouredVertex& corner = first.vertices[0];  // gx = 0, gz = 496
    EXPECT_FLOAT_EQ(corner.x, -256);
    EXPECT_FLOAT_EQ(corner.z, 240);
    // Grid column 0 and row 496 of the ramp: 0 + 1000 * 496.
    EXPECT_FLOAT_EQ(corner.y, 0 + 1000 * 496);
    EXPECT_FLOAT_EQ(corner.u0, 0);
    EXPECT_FLOAT_EQ(corner.v0, 16.0f / 512);
    EXPECT_FLOAT_EQ(corner.v1, 90 * 16.0f / 512);
    // The light map is 256 wide and is read with grid coordinates masked to 0..255, so grid row
    // 496 reads light row 240.
    uint8_t grey = tree.light[(496 & 255) * 256 + 0];
    // The grey is copied into red, green and blue under an opaque alpha.
    EXPECT_EQ(corner.diffuse, 0xFF000000u | grey << 16 | grey << 8 | grey);
    // The last vertex of a patch reaches into the next patch's first column and row.
    const ColouredVertex& far = first.vertices[288];
    // Vertex 288 is grid column 16 and row 512; 1000 * 512 % (1000 * 512) is 0, so the expected
    // height is 16, as row 512 reads row 0.
    EXPECT_FLOAT_EQ(far.y, 16 + 1000 * 512 % (1000 * 512));  // row 512 wraps to row 0
}

TEST(TerrainQuadtree, WithoutALightMapEveryVertexIsOpaqueWhite) {
    Tree tree(false);
    std::vector<const TerrainNode*> leaves;
    tree.Leaves(nullptr, &leaves);
    // Every vertex of every leaf is checked, not only those of the first patch.
    for (const TerrainNode* leaf : leaves)
        for (const ColouredVertex& v : leaf->vertices) ASSERT_EQ(v.diffuse, 0xFFFFFFFFu);
}

TEST(TerrainQuadtree, CameraLookingAwayDrawsNothingAndOneOverTheMiddleDrawsSome) {
    Tree tree(false);
    // A left-handed perspective with near plane 1 and far plane 1000, shared by both views below.
    auto proj = gfxutil::MatrixPerspectiveFovLH(0.7853982f, 4.0f / 3.0f, 1, 1000);
    // Above the culling box (0..512 high), looking straight up: the root box is outside.
    gfxutil::Vector3 eye{0, 800, 0}, up{0, 0, 1};
    Frustum away = FrustumFromMatrices(gfxutil::MatrixLookAtLH(eye, {0, 900, 0}, up), proj);
    // With the root's box outside the frustum, no leaf is reported.
    EXPECT_EQ(tree.Leaves(&away), 0);
    // Over the middle looking north: the patches behind the camera are culled.
    Frustum north = FrustumFromMatrices(gfxutil::MatrixLookAtLH({0, 100, 0}, {0, 50, 100}, {0, 1, 0}), proj);
    // From the middle, looking ahead and down, only part of the grid lies in front, so the count
    // sits strictly between 0 and the full 1024.
    int seen = tree.Leaves(&north);
    EXPECT_GT(seen, 0);
    EXPECT_LT(seen, 1024);
}

TEST(TerrainHit, SegmentsFromAboveHitAndSegmentsAboveMiss) {
    std::vector<float> flat(512 * 512, 5.0f);
    TerrainField field;
    field.heights = flat.data();
    TerrainNode root;
    // Built directly with halfSize 256 over a flat field of height 5, without the RampField
    // fixture.
    BuildTerrainNode(root, field, 0, 0, 256, 512);
    const float above[3] = {10.3f, 50, -20.7f}, below[3] = {10.3f, -50, -20.7f};
    // The segment runs from y 50 to y -50 at one point, so it must cross the height-5 surface.
    EXPECT_TRUE(SegmentHitsTerrainNode(root, above, below));
    const float high1[3] = {-100, 6, 3}, high2[3] = {100, 7, 90};
    // Both ends stay above 5 (at y 6 and 7) across a wide span, so there is no hit.
    EXPECT_FALSE(SegmentHitsTerrainNode(root, high1, high2));
    // Exactly through a grid vertex and along a diagonal.
    const float onGridTop[3] = {0, 9, 0}, onGridBottom[3] = {0, 1, 0};
    EXPECT_TRUE(SegmentHitsTerrainNode(root, onGridTop, onGridBottom));
    const float slantA[3] = {-30, 20, -30}, slantB[3] = {30, -10, 30};
    // The segment crosses y = 5 halfway, at (0, 5, 0), while also moving diagonally across cells.
    EXPECT_TRUE(SegmentHitsTerrainNode(root, slantA, slantB));
    // Stopping short of the surface.
    const float shortEnd[3] = {10.3f, 5.5f, -20.7f};
    // This end stops at y 5.5, still above the surface, so the same start now misses.
    EXPECT_FALSE(SegmentHitsTerrainNode(root, above, shortEnd));
}

TEST(TerrainHit, TriangleTestAgainstCornersEdgesAndDegenerates) {
    const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 0, 1};
    const float up[3] = {0.2f, 1, 0.2f}, down[3] = {0.2f, -1, 0.2f};
    // The triangle lies in the y = 0 plane and covers x + z <= 1; (0.2, 0.2) is inside, and the
    // segment crosses the plane there.
    EXPECT_TRUE(SegmentHitsTriangle(a, b, c, up, down));
    const float upOut[3] = {0.8f, 1, 0.8f}, downOut[3] = {0.8f, -1, 0.8f};
    // 0.8 + 0.8 = 1.6 lies beyond the hypotenuse, so the crossing point is outside.
    EXPECT_FALSE(SegmentHitsTriangle(a, b, c, upOut, downOut));
    const float upCorner[3] = {1, 1, 0}, downCorner[3] = {1, -1, 0};
    // A segment passing exactly through vertex b counts as a hit.
    EXPECT_TRUE(SegmentHitsTriangle(a, b, c, upCorner, downCorner));
    const float line[3] = {2, 0, 0};
    // a, b and (2, 0, 0) lie on one line, so the triangle has no plane and the test reports no
    // hit.
    EXPECT_FALSE(SegmentHitsTriangle(a, b, line, up, down));  // no plane
}

}  // namespace
