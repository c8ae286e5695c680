// Vertex and index buffers, declarations with tweening, texture-coordinate generation,
// mip selection, and draws with bad input.

#include <cmath>
#include <cstring>
#include <limits>

#include "tests/platform/gfx/fixture3d.h"

namespace gfxtest {
namespace {

// Creates a managed vertex buffer of exactly the vector's byte size and fills it through a lock at
// offset 0 with size 0, into which the whole vector is copied. The caller gets the buffer with one
// reference to release. A failed create or lock is recorded by EXPECT_EQ and the test goes on.
template <class T>
gfx::VertexBuffer* MakeVertexBuffer(gfx::Device* d, const std::vector<T>& v) {
    gfx::VertexBuffer* vb = nullptr;
    EXPECT_EQ(d->CreateVertexBuffer(uint32_t(v.size() * sizeof(T)), 0, 0, gfx::kPoolManaged, &vb), gfx::kOk);
    void* p = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), gfx::kOk);
    std::memcpy(p, v.data(), v.size() * sizeof(T));
    vb->Unlock();
    return vb;
}

// The index counterpart of MakeVertexBuffer, fixed to 16-bit indices, so the byte size is twice
// the count: six indices make a 12-byte buffer.
gfx::IndexBuffer* MakeIndexBuffer(gfx::Device* d, const std::vector<uint16_t>& idx) {
    gfx::IndexBuffer* ib = nullptr;
    EXPECT_EQ(d->CreateIndexBuffer(uint32_t(idx.size() * 2), 0, gfx::kFormatIndex16, gfx::kPoolManaged, &ib), gfx::kOk);
    void* p = nullptr;
    EXPECT_EQ(ib->Lock(0, 0, &p, 0), gfx::kOk);
    std::memcpy(p, idx.data(), idx.size() * 2);
    ib->Unlock();
    return ib;
}

// A quad over clip (-0.5 .. 0.5) as four vertices and two indexed triangles.
const std::vector<gfx::ColourVertex3D> kQuad = {CV(-0.5f, 0.5f, 0.5f, 0xFFFF0000u), CV(0.5f, 0.5f, 0.5f, 0xFF00FF00u),
                                                CV(-0.5f, -0.5f, 0.5f, 0xFF0000FFu),
                                                CV(0.5f, -0.5f, 0.5f, 0xFFFFFFFFu)};
// Triangle 0,1,2 is top-left, top-right, bottom-left and triangle 1,3,2 is top-right,
// bottom-right, bottom-left; they share the diagonal from vertex 1 to vertex 2, so the pair covers
// the quad without overlap.
const std::vector<uint16_t> kQuadIndices = {0, 1, 2, 1, 3, 2};

// The draw from memory is the reference picture, and the buffer draw and the strip draw must give
// the very same pixels. The quad spans half the clip range on each axis, so 32 * 24 drawn pixels
// means a 64 by 48 target.
TEST_F(Device3DTest, BufferDrawsMatchDrawsFromMemory) {
    device->BeginScene();
    ASSERT_EQ(device->DrawIndexedPrimitiveUP(gfx::kTriangleList, 0, 4, 2, kQuadIndices.data(), gfx::kFormatIndex16,
                                             kQuad.data(), sizeof(gfx::ColourVertex3D)),
              gfx::kOk);
    device->EndScene();
    auto fromMemory = Pixels();
    EXPECT_EQ(Drawn(fromMemory), 32 * 24);

    Clear();
    gfx::VertexBuffer* vb = MakeVertexBuffer(device, kQuad);
    gfx::IndexBuffer* ib = MakeIndexBuffer(device, kQuadIndices);
    device->SetStreamSource(0, vb, 0, sizeof(gfx::ColourVertex3D));
    device->SetIndices(ib);
    device->BeginScene();
    ASSERT_EQ(device->DrawIndexedPrimitive(gfx::kTriangleList, 0, 0, 4, 0, 2), gfx::kOk);
    device->EndScene();
    EXPECT_EQ(Pixels(), fromMemory);

    // The same four vertices as a strip from the stream, without indices.
    Clear();
    device->BeginScene();
    // As a strip, vertices 0,1,2 and then 1,2,3 make the same two triangles as the index list
    // 0,1,2 and 1,3,2, so no pixel may change.
    ASSERT_EQ(device->DrawPrimitive(gfx::kTriangleStrip, 0, 2), gfx::kOk);
    device->EndScene();
    EXPECT_EQ(Pixels(), fromMemory);

    // Locks stay inside the buffer; the device holds its own references.
    void* p = nullptr;
    // The offset equals the buffer's size, so even one byte lies outside; the out pointer stays
    // null. The 12-byte index buffer below is refused the same way, since offset 10 plus 4 bytes
    // runs 2 bytes past its end.
    EXPECT_EQ(vb->Lock(uint32_t(4 * sizeof(gfx::ColourVertex3D)), 1, &p, 0), gfx::kErrInvalidCall);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(ib->Lock(10, 4, &p, 0), gfx::kErrInvalidCall);
    EXPECT_EQ(ib->Unlock(), gfx::kErrInvalidCall);  // not locked
    gfx::VertexBufferDesc desc;
    ASSERT_EQ(vb->GetDesc(&desc), gfx::kOk);
    EXPECT_EQ(desc.size, 4 * sizeof(gfx::ColourVertex3D));
    // Each Release returns 1, not 0, because SetStreamSource and SetIndices gave the device its
    // own references; the unbinding below drops those.
    EXPECT_EQ(vb->Release(), 1u);
    EXPECT_EQ(ib->Release(), 1u);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
}

TEST_F(Device3DTest, BadInputDrawsNothingInvalid) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    device->BeginScene();
    // Nothing bound: refused.
    EXPECT_EQ(device->DrawPrimitive(gfx::kTriangleList, 0, 1), gfx::kErrInvalidCall);
    EXPECT_EQ(device->DrawIndexedPrimitive(gfx::kTriangleList, 0, 0, 3, 0, 1), gfx::kErrInvalidCall);
    // Not a number, absurdly large, zero area: nothing drawn.
    std::vector<gfx::ColourVertex3D> bad = {CV(nan, 0, 0.5f),    CV(0.5f, 0.5f, 0.5f),   CV(0, -0.5f, 0.5f),
                                            CV(-1e30f, 0, 0.5f), CV(1e30f, 1e30f, 0.5f), CV(0, -0.5f, 1e30f),
                                            CV(0, 0, 0.5f),      CV(0.5f, 0.5f, 0.5f),   CV(1, 1, 0.5f)};
    // Read as triangles, each group of three has one fault: a NaN x, coordinates and a depth of
    // 1e30, or three collinear points with zero area. Read as lines, each pair again holds a NaN
    // or a 1e30 point. Both calls still return kOk, and the count after EndScene shows nothing
    // reached the target.
    EXPECT_EQ(device->DrawPrimitiveUP(gfx::kTriangleList, 3, bad.data(), sizeof(gfx::ColourVertex3D)), gfx::kOk);
    EXPECT_EQ(device->DrawPrimitiveUP(gfx::kLineList, 3, bad.data(), sizeof(gfx::ColourVertex3D)), gfx::kOk);
    device->EndScene();
    EXPECT_EQ(Drawn(Pixels()), 0);

    // Indices past the vertex buffer skip their triangles only; indices past the index
    // buffer are never read.
    gfx::VertexBuffer* vb = MakeVertexBuffer(device, kQuad);
    // Triangle 1,3,400 names a vertex far past the four in the buffer, so only it is dropped.
    gfx::IndexBuffer* ib = MakeIndexBuffer(device, {0, 1, 2, 1, 3, 400});
    device->SetStreamSource(0, vb, 0, sizeof(gfx::ColourVertex3D));
    device->SetIndices(ib);
    device->BeginScene();
    EXPECT_EQ(device->DrawIndexedPrimitive(gfx::kTriangleList, 0, 0, 4, 0, 50), gfx::kOk);
    // A base vertex of 1000 or -3 moves every index outside the buffer, and a start index of 6000
    // lies past the six indices, so these three draws add nothing; only the first triangle of the
    // previous draw shows at the end.
    EXPECT_EQ(device->DrawIndexedPrimitive(gfx::kTriangleList, 1000, 0, 4, 0, 2), gfx::kOk);
    EXPECT_EQ(device->DrawIndexedPrimitive(gfx::kTriangleList, -3, 0, 4, 0, 2), gfx::kOk);
    EXPECT_EQ(device->DrawIndexedPrimitive(gfx::kTriangleList, 0, 0, 4, 6000, 2), gfx::kOk);
    // A stream offset past the buffer, a stride shorter than the vertex: nothing read.
    device->SetStreamSource(0, vb, 100000, sizeof(gfx::ColourVertex3D));
    // An offset of 100000 bytes leaves no vertex in the four-vertex buffer, so the draw is
    // accepted but reads nothing; the 8-byte stride next is shorter than one ColourVertex3D and is
    // refused outright.
    EXPECT_EQ(device->DrawPrimitive(gfx::kTriangleList, 0, 2), gfx::kOk);
    device->SetStreamSource(0, vb, 0, 8);
    EXPECT_EQ(device->DrawPrimitive(gfx::kTriangleList, 0, 2), gfx::kErrInvalidCall);
    device->EndScene();
    auto p = Pixels();
    // Only the first triangle (top-left half of the quad) is whole.
    EXPECT_NE(At(p, 18, 14), 0xFF000000u);
    EXPECT_EQ(At(p, 45, 33), 0xFF000000u);
    vb->Release();
    ib->Release();
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
}

TEST_F(Device3DTest, TweeningBlendsTwoStreamsByTheFactor) {
    const gfx::VertexElement elements[] = {
        {0, 0, gfx::kDeclFloat3, 0, gfx::kDeclUsagePosition, 0},
        {0, 12, gfx::kDeclColour, 0, gfx::kDeclUsageColour, 0},
        {1, 0, gfx::kDeclFloat3, 0, gfx::kDeclUsagePosition, 1},
        gfx::kDeclEnd,
    };
    gfx::VertexDeclaration* decl = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), gfx::kOk);
    uint32_t count = 0;
    ASSERT_EQ(decl->GetDeclaration(nullptr, &count), gfx::kOk);
    // Queried with a null array, GetDeclaration returns only the count, which includes the end
    // marker: three elements plus kDeclEnd make 4.
    EXPECT_EQ(count, 4u);
    // Stream 0: a small triangle at the left; stream 1: the same moved right by 1.0 clip.
    std::vector<gfx::ColourVertex3D> from = {CV(-0.9f, 0.2f, 0.5f), CV(-0.5f, 0.2f, 0.5f), CV(-0.9f, -0.2f, 0.5f)};
    struct P {
        float x, y, z;
    };
    std::vector<P> to = {{0.1f, 0.2f, 0.5f}, {0.5f, 0.2f, 0.5f}, {0.1f, -0.2f, 0.5f}};
    gfx::VertexBuffer* v0 = MakeVertexBuffer(device, from);
    gfx::VertexBuffer* v1 = MakeVertexBuffer(device, to);
    device->SetVertexDeclaration(decl);
    device->SetStreamSource(0, v0, 0, sizeof(gfx::ColourVertex3D));
    device->SetStreamSource(1, v1, 0, sizeof(P));
    // Render states are uint32_t, so the float's bit pattern is copied in with memcpy; a numeric
    // conversion would turn 0.5 into 0.
    float half = 0.5f;
    uint32_t bits;
    std::memcpy(&bits, &half, 4);
    device->SetRenderState(gfx::kRsVertexBlend, gfx::kVertexBlendTweening);
    device->SetRenderState(gfx::kRsTweenFactor, bits);
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitive(gfx::kTriangleList, 0, 1), gfx::kOk);
    device->EndScene();
    auto p = Pixels();
    // Halfway: x from -0.4 to 0, pixels 19 .. 31 at the top row.
    EXPECT_EQ(At(p, 20, 21), 0xFFFFFFFFu);
    EXPECT_EQ(At(p, 8, 21), 0xFF000000u);   // where stream 0 alone would draw
    EXPECT_EQ(At(p, 40, 21), 0xFF000000u);  // where stream 1 alone would draw
    // Setting a vertex format drops the declaration.
    device->SetFVF(gfx::kFvfColourVertex);
    gfx::VertexDeclaration* current = decl;
    ASSERT_EQ(device->GetVertexDeclaration(&current), gfx::kOk);
    EXPECT_EQ(current, nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetStreamSource(1, nullptr, 0, 0);
    v0->Release();
    v1->Release();
    decl->Release();
    // A declaration without a position is refused.
    const gfx::VertexElement noPosition[] = {{0, 0, gfx::kDeclColour, 0, gfx::kDeclUsageColour, 0}, gfx::kDeclEnd};
    gfx::VertexDeclaration* none = nullptr;
    EXPECT_EQ(device->CreateVertexDeclaration(noPosition, &none), gfx::kErrInvalidCall);
}

TEST_F(Device3DTest, CameraSpaceNormalsMakeTextureCoordinates) {
    // Four columns of colour; u = 0.5 + nx / 2 picks the column from the normal.
    std::vector<uint32_t> columns;
    for (int y = 0; y < 4; ++y)
        for (uint32_t c : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u}) columns.push_back(c);
    gfx::Texture* tex = MakeTexture(4, 4, columns);
    UseTexture(tex, gfx::kFilterPoint, gfx::kAddressClamp);
    device->SetTextureStageState(0, gfx::kTssTexCoordIndex, gfx::kTciCameraSpaceNormal);
    device->SetTextureStageState(0, gfx::kTssTextureTransformFlags, gfx::kTtffCount2);
    // With the normal as a row vector, this matrix gives u = 0.5 * nx + 0.5 and v = 0.5 - 0.5 *
    // ny; ny is 0, so only u picks the column. Worked: nx of -0.9, -0.3, 0.3 and 0.9 gives u of
    // 0.05, 0.35, 0.65 and 0.95, which on a 4-texel row fall in columns 0, 1, 2 and 3.
    gfx::Matrix sphereMap{{{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, 0, 0}, {0.5f, 0.5f, 0, 1}}};
    device->SetTransform(gfx::kTransformTexture0, &sphereMap);
    device->SetFVF(gfx::kFvfMeshVertex);
    device->SetRenderState(gfx::kRsLighting, 0);
    for (auto [nx, expected] :
         {std::pair{-0.9f, 0xFFFF0000u}, {-0.3f, 0xFF00FF00u}, {0.3f, 0xFF0000FFu}, {0.9f, 0xFFFFFF00u}}) {
        Clear();
        float nz = -std::sqrt(1 - nx * nx);
        std::vector<gfx::MeshVertex3D> v = {MV(-0.5f, 0.5f, 0.5f, nx, 0, nz), MV(0.5f, 0.5f, 0.5f, nx, 0, nz),
                                            MV(-0.5f, -0.5f, 0.5f, nx, 0, nz)};
        ASSERT_EQ(Draw3D(gfx::kTriangleList, 1, v), gfx::kOk);
        EXPECT_EQ(At(Pixels(), 20, 15), expected) << nx;
    }
    tex->Release();
}

TEST_F(Device3DTest, MipLevelFollowsTheFootprint) {
    // 16 x 16 with five levels, each level one colour.
    gfx::Texture* tex = nullptr;
    // Level count 0 asks for the full chain, 16, 8, 4, 2 and 1 texels on a side, which makes the
    // five levels checked next.
    ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, gfx::kFormatA8R8G8B8, gfx::kPoolManaged, &tex), gfx::kOk);
    const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu};
    ASSERT_EQ(tex->GetLevelCount(), 5u);
    for (uint32_t l = 0; l < 5; ++l) {
        gfx::LockedRect lr;
        ASSERT_EQ(tex->LockRect(l, &lr, nullptr, 0), gfx::kOk);
        for (uint32_t y = 0; y < (16u >> l); ++y)
            for (uint32_t x = 0; x < (16u >> l); ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] = colours[l];
        tex->UnlockRect(l);
    }
    UseTexture(tex, gfx::kFilterPoint, gfx::kAddressWrap);
    // A 4 x 4 pixel square showing the whole texture: 4 texels per pixel, level 2.
    auto square = [&](float size) {
        float h = size / 2;
        std::vector<gfx::ColourVertex3D> v = {CV(ClipX(32 - h), ClipY(24 - h), 0.5f, 0xFFFFFFFFu, 0, 0),
                                              CV(ClipX(32 + h), ClipY(24 - h), 0.5f, 0xFFFFFFFFu, 1, 0),
                                              CV(ClipX(32 - h), ClipY(24 + h), 0.5f, 0xFFFFFFFFu, 0, 1),
                                              CV(ClipX(32 + h), ClipY(24 - h), 0.5f, 0xFFFFFFFFu, 1, 0),
                                              CV(ClipX(32 + h), ClipY(24 + h), 0.5f, 0xFFFFFFFFu, 1, 1),
                                              CV(ClipX(32 - h), ClipY(24 + h), 0.5f, 0xFFFFFFFFu, 0, 1)};
        Clear();
        Draw3D(gfx::kTriangleList, 2, v);
        return At(Pixels(), 32, 24);
    };
    EXPECT_EQ(square(4), colours[0]);  // no mip filter: level 0 only
    device->SetSamplerState(0, gfx::kSampMipFilter, gfx::kFilterPoint);
    EXPECT_EQ(square(16), colours[0]);  // one texel per pixel
    EXPECT_EQ(square(8), colours[1]);
    EXPECT_EQ(square(4), colours[2]);
    EXPECT_EQ(square(32), colours[0]);  // magnified
    // With the most detailed level capped at 3, the one-texel-per-pixel square that took level 0
    // above now takes level 3.
    device->SetSamplerState(0, gfx::kSampMaxMipLevel, 3);
    EXPECT_EQ(square(16), colours[3]);  // the most detailed level allowed
    tex->Release();
}

}  // namespace
}  // namespace gfxtest
