// 3D draws (and clears, once the threads run) are drawn by worker threads after the call
// returns: whatever reads the pixels they draw, writes what they sample, draws over them in
// 2D or frees what they use right after them sees (or changes) the picture only once they
// are drawn, at every thread count.

#include <functional>
#include <string>
#include <vector>

#include "tests/platform/gfx/fixture3d.h"

namespace gfxtest {
namespace {

// Fixture for checking that queued 3D draws give one picture whatever the thread count; its
// helpers build the textures and triangles the cases draw and read the target back.
class QueuedDrawTest : public Device3DTest {
protected:
    // A checker of two colours.
    static std::vector<uint32_t> Checker(uint32_t a, uint32_t b) {
        // Index y * 8 + x picks a when x ^ y is odd, so texel (0,0) is b and (1,0) is a, giving an
        // alternating 8 x 8 pattern.
        std::vector<uint32_t> texels(8 * 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) texels[size_t(y) * 8 + x] = ((x ^ y) & 1) ? a : b;
        return texels;
    }

    // Textured triangles over the whole target, slanted across the band edges, the later
    // over the earlier (no depth test): `shift` moves their corners.
    static std::vector<gfx::ColourVertex3D> Fan(float shift) {
        // Each of the 24 triangles has its own colour: red rises by 8 and green falls by 6 per
        // step, so for i = 23 red is 0xE8 and green is 0x66. With the depth test off, any drawing
        // out of order shows up as a wrong colour.
        std::vector<gfx::ColourVertex3D> v;
        for (int i = 0; i < 24; ++i) {
            // x0 runs from -1.1 to 0.97 before the shift, so together the triangles cover more
            // than the whole clip range.
            float x0 = -1.1f + 0.09f * float(i) + shift, y0 = -1.05f + 0.04f * float(i % 7);
            uint32_t colour = 0xFF000000u | uint32_t(0x30 + 8 * i) << 16 | uint32_t(0xF0 - 6 * i) << 8 | 0x80u;
            v.push_back(CV(x0, y0, 0.5f, colour, 0.0f, 0.0f));
            // The u and v values go up to 3 and 4, so the texture repeats across each triangle and
            // the wrap, mirror and clamp address modes each sample differently.
            v.push_back(CV(x0 + 0.35f, 1.05f - 0.03f * float(i % 5), 0.5f, colour, 3.0f, 0.2f));
            v.push_back(CV(x0 + 0.8f, y0 + 0.6f, 0.5f, colour, 1.0f, 4.0f));
        }
        return v;
    }

    void DrawFan(float shift) {
        auto v = Fan(shift);
        // The vertices form a plain triangle list, so the count is vertices / 3, which is 24 here.
        ASSERT_EQ(Draw3D(gfx::kTriangleList, uint32_t(v.size() / 3), v), gfx::kOk);
    }

    // The back buffer as the caller reads it through a lock.
    std::vector<uint32_t> LockedPixels() {
        // Stays zero-filled if no back buffer is returned, so the comparison fails rather than
        // reading through a null pointer.
        std::vector<uint32_t> p(kW * kH);
        gfx::Surface* bb = nullptr;
        EXPECT_EQ(device->GetBackBuffer(0, 0, 0, &bb), gfx::kOk);
        if (!bb) return p;
        gfx::LockedRect lr;
        EXPECT_EQ(bb->LockRect(&lr, nullptr, 0), gfx::kOk);
        // Rows are read at lr.pitch, not kW * 4, and converted from whatever format the back
        // buffer uses.
        for (uint32_t y = 0; y < kH; ++y)
            gfx::RowToArgb(bb->GetFormat(), static_cast<const uint8_t*>(lr.bits) + size_t(y) * lr.pitch,
                           p.data() + size_t(y) * kW, kW);
        bb->UnlockRect();
        // Drops the reference that GetBackBuffer added.
        gfx::SafeRelease(bb);
        return p;
    }
};

TEST_F(QueuedDrawTest, WhatComesRightAfterADrawSeesTheSinglePicture) {
    // With depth off, only draw order decides which triangle shows at each pixel.
    device->SetRenderState(gfx::kRsZEnable, 0);
    struct Case {
        const char* name;
        std::function<std::vector<uint32_t>()> run;
    };
    // Every case releases what it creates and unbinds its texture, because each case runs once for
    // each thread count on the same device.
    const std::vector<Case> cases = {
        {"a lock of the target",
         [&] {
             gfx::Texture* t = MakeTexture(8, 8, Checker(0xFFFFFFFFu, 0xFF604020u));
             UseTexture(t, gfx::kFilterPoint, gfx::kAddressWrap);
             DrawFan(0.0f);
             // The lock comes right after the draw, before the texture is unbound or released.
             std::vector<uint32_t> p = LockedPixels();
             device->SetTexture(0, nullptr);
             gfx::SafeRelease(t);
             return p;
         }},
        {"the texture rewritten and drawn again",
         [&] {
             gfx::Texture* t = MakeTexture(8, 8, Checker(0xFFFFFFFFu, 0xFF204060u));
             UseTexture(t, gfx::kFilterLinear, gfx::kAddressWrap);
             DrawFan(0.0f);
             gfx::LockedRect lr;
             // The texels are rewritten after the first fan is queued: that fan must still show
             // the checker and only the second fan the new green texels, whose blue is x * 30.
             EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), gfx::kOk);
             for (uint32_t y = 0; y < 8; ++y)
                 for (uint32_t x = 0; x < 8; ++x)
                     reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch)[x] =
                         0xFF00FF00u | (x * 30);
             t->UnlockRect(0);
             DrawFan(0.3f);
             device->SetTexture(0, nullptr);
             gfx::SafeRelease(t);
             return Pixels();
         }},
        {"the texture released",
         [&] {
             gfx::Texture* t = MakeTexture(8, 8, Checker(0xFFFF8000u, 0xFF0080FFu));
             UseTexture(t, gfx::kFilterPoint, gfx::kAddressMirror);
             DrawFan(-0.2f);
             device->SetTexture(0, nullptr);
             // The texture is released while the fan that samples it may still be queued.
             gfx::SafeRelease(t);
             return Pixels();
         }},
        {"a 2D draw over it",
         [&] {
             device->SetTexture(0, nullptr);
             DrawFan(0.1f);
             // Quad draws pretransformed vertices, so the vertex format is switched for it and set
             // back afterwards, because later cases draw ColourVertex3D through Draw3D.
             device->SetFVF(gfx::kFvfTLVertex);
             EXPECT_EQ(Quad(10, 5, 50, 40, 0x80FF0000u), gfx::kOk);
             device->SetFVF(gfx::kFvfColourVertex);
             return Pixels();
         }},
        {"a clear of a rectangle between draws",
         [&] {
             device->SetTexture(0, nullptr);
             DrawFan(0.0f);
             // The clear covers pixels 5..40 by 7..37 in both colour and depth, and the second fan
             // must land on top of it.
             const gfx::Rect r{5, 7, 40, 37};
             device->Clear(1, &r, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF123456u, 1.0f, 0);
             DrawFan(0.45f);
             return Pixels();
         }},
        {"a texture drawn into, then sampled",
         [&] {
             gfx::Texture* source = MakeTexture(8, 8, Checker(0xFFFFFFFFu, 0xFF808080u));
             gfx::Surface* back = nullptr;
             EXPECT_EQ(device->GetRenderTarget(0, &back), gfx::kOk);
             gfx::Texture* rt = nullptr;
             // From here on the fan draws into the kW x kH texture. Binding the back buffer again
             // and sampling rt makes the second fan read what the first one drew.
             gfx::Surface* surface = UseTextureTarget(kW, kH, &rt);
             UseTexture(source, gfx::kFilterPoint, gfx::kAddressWrap);
             DrawFan(0.0f);
             EXPECT_EQ(device->SetRenderTarget(0, back), gfx::kOk);
             UseTexture(rt, gfx::kFilterPoint, gfx::kAddressClamp);
             DrawFan(0.25f);
             device->SetTexture(0, nullptr);
             gfx::SafeRelease(surface);
             gfx::SafeRelease(rt);
             gfx::SafeRelease(back);
             gfx::SafeRelease(source);
             return Pixels();
         }},
    };
    for (const Case& c : cases) {
        // Reset for each case; kThreadCounts starts at 1, so the single-thread picture is recorded
        // before any other count is compared with it.
        std::vector<uint32_t> single;
        for (int threads : kThreadCounts) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads");
            gfx::test::SetThreads3D(threads, 1);
            // Each run starts from a black target with depth cleared to 1.
            Clear();
            std::vector<uint32_t> picture = c.run();
            if (threads == 1) {
                single = picture;
                // At least half the 64 x 48 target (more than 1536 pixels) must be covered, so
                // that matching empty pictures cannot pass.
                EXPECT_GT(Drawn(single), int(kW * kH / 2));
            } else {
                EXPECT_EQ(picture, single);
            }
        }
    }
}

// A draw large enough to have its triangles set up in runs by several threads: each
// triangle over the ones before it, wherever the runs and the bands meet.
TEST_F(QueuedDrawTest, ALargeDrawSetUpInRunsKeepsTheOrderOfItsTriangles) {
    device->SetRenderState(gfx::kRsZEnable, 0);
    std::vector<gfx::ColourVertex3D> v;
    // The seed is fixed and the vertices are built once, outside the thread loop, so every thread
    // count draws the same 5000 triangles. Each call to next yields 16 bits scaled to 0..1.
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int i = 0; i < 5000; ++i) {
        float x = next() * 2.4f - 1.2f, y = next() * 2.4f - 1.2f;
        // Multiplying by the constant spreads i over 24 colour bits, so neighbouring triangles get
        // clearly different colours and any reordering changes pixels.
        uint32_t colour = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        v.push_back(CV(x, y, 0.5f, colour));
        v.push_back(CV(x + 0.3f * next(), y + 0.4f + 0.3f * next(), 0.5f, colour));
        v.push_back(CV(x + 0.3f + 0.2f * next(), y - 0.1f * next(), 0.5f, colour));
    }
    std::vector<uint32_t> single;
    for (int threads : kThreadCounts) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        gfx::test::SetThreads3D(threads, 1);
        Clear();
        ASSERT_EQ(Draw3D(gfx::kTriangleList, uint32_t(v.size() / 3), v), gfx::kOk);
        if (threads == 1) {
            single = Pixels();
            // More than 2764 of the 3072 pixels must be drawn, so most pixels have overlapping
            // triangles whose order is being tested.
            EXPECT_GT(Drawn(single), int(kW * kH * 9 / 10));
        } else {
            EXPECT_EQ(Pixels(), single);
        }
    }
}

}  // namespace
}  // namespace gfxtest
