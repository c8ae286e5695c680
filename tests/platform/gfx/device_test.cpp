// Device life, surfaces and textures: formats and locks, clears, render targets, the
// adapter queries, device loss and reset, present, and bad input.

#include <array>

#include "platform/os/messages.h"
#include "platform/os/test_seam.h"
#include "platform/os/window.h"
#include "tests/platform/gfx/gfx_fixture.h"

using namespace gfxtest;

// Each case packs one ARGB value into the format and widens it back; narrowing keeps the top bits
// and widening repeats them into the low bits. Worked for R5G6B5: green 0x84 keeps 6 bits, 33, and
// widens to 33 << 2 | 33 >> 4 = 0x86; blue 0x10 keeps 2 and widens back to 0x10; the absent alpha
// returns as 0xFF. A1R5G5B5 keeps alpha as its top bit only, so 0x7F returns 0x00 and 0x80 returns
// 0xFF.
TEST(GfxFormats, RowConversionWidensAndNarrowsEveryFormat) {
    struct Case {
        gfx::Format format;
        uint32_t in, stored;  // stored: what comes back after a round trip
        int bytes;
    } cases[] = {
        {gfx::kFormatA8R8G8B8, 0x12345678u, 0x12345678u, 4}, {gfx::kFormatX8R8G8B8, 0x12345678u, 0xFF345678u, 4},
        {gfx::kFormatR5G6B5, 0x12FF8410u, 0xFFFF8610u, 2},   {gfx::kFormatX1R5G5B5, 0x00FF8410u, 0xFFFF8410u, 2},
        {gfx::kFormatA1R5G5B5, 0x7FFF8410u, 0x00FF8410u, 2}, {gfx::kFormatA1R5G5B5, 0x80FF8410u, 0xFFFF8410u, 2},
        {gfx::kFormatA4R4G4B4, 0x8FF0801Fu, 0x88FF8811u, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gfx::BytesPerPixel(c.format), c.bytes);
        // The case's value is followed by white and by zero: white must survive every format, and
        // zero must stay black in the colour bits, though formats without alpha may report alpha
        // 0xFF.
        uint32_t row[3] = {c.in, 0xFFFFFFFFu, 0};
        // Twelve bytes hold three pixels of the widest format, at four bytes each.
        uint8_t packed[12];
        uint32_t back[3];
        gfx::RowFromArgb(c.format, row, packed, 3);
        gfx::RowToArgb(c.format, packed, back, 3);
        EXPECT_EQ(back[0], c.stored) << "format " << c.format;
        EXPECT_EQ(back[1], 0xFFFFFFFFu) << "white stays white in format " << c.format;
        EXPECT_EQ(back[2] & 0x00FFFFFFu, 0u) << "format " << c.format;
        // PixelToArgb reads the first packed pixel alone and must agree with the row conversion.
        EXPECT_EQ(gfx::PixelToArgb(c.format, packed), c.stored);
    }
    EXPECT_EQ(gfx::BytesPerPixel(gfx::kFormatD16), 2);
    // An unknown format number has no pixel size, so the answer is 0.
    EXPECT_EQ(gfx::BytesPerPixel(99), 0);
}

TEST_F(DeviceTest, EveryTextureFormatLocksWithAPitchAndKeepsItsPixels) {
    for (gfx::Format f : {gfx::kFormatA8R8G8B8, gfx::kFormatX8R8G8B8, gfx::kFormatR5G6B5, gfx::kFormatX1R5G5B5,
                          gfx::kFormatA1R5G5B5, gfx::kFormatA4R4G4B4}) {
        gfx::Texture* tex = nullptr;
        ASSERT_EQ(device->CreateTexture(5, 3, 0, 0, f, gfx::kPoolManaged, &tex), gfx::kOk);
        EXPECT_EQ(tex->GetLevelCount(), 3u);  // 5x3, 2x1, 1x1
        gfx::SurfaceDesc desc;
        ASSERT_EQ(tex->GetLevelDesc(1, &desc), gfx::kOk);
        EXPECT_EQ(desc.width, 2u);
        EXPECT_EQ(desc.height, 1u);
        EXPECT_EQ(desc.format, f);
        EXPECT_EQ(desc.pool, gfx::kPoolManaged);

        gfx::LockedRect lr;
        ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), gfx::kOk);
        // The pitch may be wider than the row, so every access below steps rows by the pitch.
        EXPECT_GE(lr.pitch, 5 * gfx::BytesPerPixel(f));
        gfx::LockedRect again;
        EXPECT_EQ(tex->LockRect(0, &again, nullptr, 0), gfx::kErrInvalidCall);  // already locked
        EXPECT_EQ(again.bits, nullptr);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                gfx::PixelFromArgb(f, 0xFF000000u | uint32_t(x * 0x30 + y * 0x0C00),
                                   static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * gfx::BytesPerPixel(f));
        ASSERT_EQ(tex->UnlockRect(0), gfx::kOk);
        EXPECT_EQ(tex->UnlockRect(0), gfx::kErrInvalidCall);

        // A sub-rectangle lock points into the same rows.
        gfx::Rect r{1, 2, 3, 3};
        ASSERT_EQ(tex->LockRect(0, &lr, &r, gfx::kLockReadOnly), gfx::kOk);
        uint8_t expect[4];
        gfx::PixelFromArgb(f, 0xFF000000u | uint32_t(1 * 0x30 + 2 * 0x0C00), expect);
        EXPECT_EQ(0, memcmp(lr.bits, expect, size_t(gfx::BytesPerPixel(f)))) << "format " << f;
        tex->UnlockRect(0);
        // A right edge of 6 passes the 5-pixel width, so the lock is refused and bits is set to
        // null.
        gfx::Rect outside{3, 0, 6, 1};
        EXPECT_EQ(tex->LockRect(0, &lr, &outside, 0), gfx::kErrInvalidCall);
        EXPECT_EQ(lr.bits, nullptr);

        gfx::Surface* level = nullptr;
        ASSERT_EQ(tex->GetSurfaceLevel(0, &level), gfx::kOk);
        EXPECT_EQ(tex->Release(), 1u);  // the surface holds the texture
        // The surface's reference keeps the texture alive, so the level still answers its width.
        EXPECT_EQ(level->Width(), 5u);
        level->Release();
    }
}

// The test switch makes plain A8R8G8B8 textures unavailable, as the sixteen-bit path expects,
// while A4R4G4B4 and the same format as a render target still pass. A create of the refused format
// fails and leaves the out pointer null, and clearing the switch restores the answer.
TEST_F(DeviceTest, ArgbTexturesCanBeMadeUnavailableForTheSixteenBitPath) {
    gfx::test::SetArgbTexturesUnavailable(true);
    gfx::DisplayMode desktop;
    ASSERT_EQ(factory->GetAdapterDisplayMode(0, &desktop), gfx::kOk);
    auto check = [&](gfx::Format f, uint32_t usage) {
        return factory->CheckDeviceFormat(0, gfx::kDeviceHardware, desktop.format, usage, gfx::kResourceTexture, f);
    };
    EXPECT_EQ(check(gfx::kFormatA8R8G8B8, 0), gfx::kErrNotAvailable);
    EXPECT_EQ(check(gfx::kFormatA4R4G4B4, 0), gfx::kOk);
    EXPECT_EQ(check(gfx::kFormatA8R8G8B8, gfx::kUsageRenderTarget), gfx::kOk);
    gfx::Texture* tex = nullptr;
    EXPECT_NE(device->CreateTexture(4, 4, 1, 0, gfx::kFormatA8R8G8B8, gfx::kPoolManaged, &tex), gfx::kOk);
    EXPECT_EQ(tex, nullptr);
    gfx::test::SetArgbTexturesUnavailable(false);
    EXPECT_EQ(check(gfx::kFormatA8R8G8B8, 0), gfx::kOk);
}

TEST_F(DeviceTest, AdapterAnswersTheStartUpQueries) {
    gfx::DisplayMode desktop;
    ASSERT_EQ(factory->GetAdapterDisplayMode(0, &desktop), gfx::kOk);
    EXPECT_GT(desktop.width, 0u);
    // The full-screen format search of the engine: 21 is no display format, 22 is.
    EXPECT_NE(factory->CheckDeviceType(0, gfx::kDeviceHardware, gfx::kFormatA8R8G8B8, gfx::kFormatA8R8G8B8, 0),
              gfx::kOk);
    EXPECT_EQ(factory->CheckDeviceType(0, gfx::kDeviceHardware, gfx::kFormatX8R8G8B8, gfx::kFormatX8R8G8B8, 0),
              gfx::kOk);
    uint32_t total = 0;
    for (gfx::Format f :
         {gfx::kFormatA8R8G8B8, gfx::kFormatX8R8G8B8, gfx::kFormatX1R5G5B5, gfx::kFormatA1R5G5B5, gfx::kFormatR5G6B5}) {
        uint32_t n = factory->GetAdapterModeCount(0, f);
        for (uint32_t i = 0; i < n; ++i) {
            gfx::DisplayMode m;
            ASSERT_EQ(factory->EnumAdapterModes(0, f, i, &m), gfx::kOk);
            EXPECT_EQ(m.format, f);
            EXPECT_GT(m.width, 0u);
        }
        gfx::DisplayMode m;
        // Mode index n equals the count, one past the last mode, so it is refused.
        EXPECT_EQ(factory->EnumAdapterModes(0, f, n, &m), gfx::kErrInvalidCall);
        total += n;
    }
    EXPECT_GT(total, 0u);
    gfx::AdapterIdentifier id;
    ASSERT_EQ(factory->GetAdapterIdentifier(0, 0, &id), gfx::kOk);
    EXPECT_GT(strlen(id.description), 0u);
    gfx::Caps caps;
    ASSERT_EQ(factory->GetDeviceCaps(0, gfx::kDeviceHardware, &caps), gfx::kOk);
    EXPECT_EQ(caps.devCaps & gfx::kDevCapsHwTransformAndLight, 0u);
    // CreateFactory with version 32 returns null; the window test below passes kSdkVersion.
    EXPECT_EQ(gfx::CreateFactory(32), nullptr);
    uint32_t before = device->GetAvailableTextureMem();
    gfx::Texture* tex = nullptr;
    ASSERT_EQ(device->CreateTexture(256, 256, 1, 0, gfx::kFormatA8R8G8B8, gfx::kPoolManaged, &tex), gfx::kOk);
    // A 256 by 256 A8R8G8B8 level costs 256 * 256 * 4 = 262144 bytes of the reported texture
    // memory, and releasing it gives them all back.
    EXPECT_EQ(device->GetAvailableTextureMem(), before - 256 * 256 * 4);
    tex->Release();
    EXPECT_EQ(device->GetAvailableTextureMem(), before);
}

TEST_F(DeviceTest, ClearFillsTheViewportAndTheDepthBuffer) {
    // Viewport x 2, y 3, width 10, height 5 covers columns 2..11 and rows 3..7; the pixel checks
    // probe just inside and just outside its edges, where the black of creation remains.
    gfx::Viewport vp{2, 3, 10, 5, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&vp), gfx::kOk);
    ASSERT_EQ(device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0x11223344u, 0.5f, 0), gfx::kOk);
    auto p = Pixels();
    EXPECT_EQ(At(p, 2, 3), 0x11223344u);
    EXPECT_EQ(At(p, 1, 3), 0xFF000000u);
    EXPECT_EQ(At(p, 11, 7), 0x11223344u);
    EXPECT_EQ(At(p, 12, 7), 0xFF000000u);
    EXPECT_EQ(At(p, 11, 8), 0xFF000000u);
    gfx::Surface* depth = nullptr;
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), gfx::kOk);
    EXPECT_EQ(depth->GetFormat(), gfx::kFormatD16);
    gfx::LockedRect lr;
    ASSERT_EQ(depth->LockRect(&lr, nullptr, 0), gfx::kOk);
    auto z = [&](int x, int y) {
        return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x];
    };
    // A clear depth of 0.5 stored in 16 bits reads 32768, while 65535 is depth 1.0.
    EXPECT_EQ(z(2, 3), 32768);
    EXPECT_EQ(z(11, 7), 32768);
    EXPECT_EQ(z(0, 0), 65535);  // outside the viewport: still the 1.0 of creation
    EXPECT_EQ(z(1, 3), 65535);
    EXPECT_EQ(z(12, 7), 65535);
    depth->UnlockRect();
    depth->Release();
    // Starting at x 60 with width 10 reaches past the target, so this viewport is refused and the
    // 10-wide one stays in force.
    gfx::Viewport tooBig{60, 0, 10, 10, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(&tooBig), gfx::kErrInvalidCall);
    gfx::Viewport now;
    device->GetViewport(&now);
    EXPECT_EQ(now.width, 10u);
}

TEST_F(DeviceTest, DrawingIntoATextureRenderTargetAndReadingItBack) {
    gfx::Texture* rt = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 8, 1, gfx::kUsageRenderTarget, gfx::kFormatA8R8G8B8, gfx::kPoolDefault, &rt),
              gfx::kOk);
    gfx::Surface* rtSurface = nullptr;
    ASSERT_EQ(rt->GetSurfaceLevel(0, &rtSurface), gfx::kOk);
    gfx::Surface* back = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &back), gfx::kOk);
    // Setting the texture's surface as render target makes the viewport its 16 by 8, and the clear
    // and quad land in the texture only. The quad from (0, 0) to (4, 4) covers pixels 0..3, so (3,
    // 3) is red and (4, 4) keeps the blue of the clear.
    ASSERT_EQ(device->SetRenderTarget(0, rtSurface), gfx::kOk);
    gfx::Viewport vp;
    device->GetViewport(&vp);
    EXPECT_EQ(vp.width, 16u);
    device->Clear(0, nullptr, gfx::kClearTarget, 0xFF0000FFu, 1.0f, 0);
    Quad(0, 0, 4, 4, 0xFFFF0000u);
    ASSERT_EQ(device->SetRenderTarget(0, back), gfx::kOk);
    back->Release();
    EXPECT_EQ(Pixels()[0], 0xFF000000u);  // the back buffer was not touched

    gfx::Surface* copy = nullptr;
    // GetRenderTargetData copies the target into a system-memory surface of the same size and
    // format; the 8 by 8 surface below differs in width and is refused.
    ASSERT_EQ(device->CreateOffscreenPlainSurface(16, 8, gfx::kFormatA8R8G8B8, gfx::kPoolSystemMem, &copy), gfx::kOk);
    ASSERT_EQ(device->GetRenderTargetData(rtSurface, copy), gfx::kOk);
    gfx::LockedRect lr;
    ASSERT_EQ(copy->LockRect(&lr, nullptr, 0), gfx::kOk);
    auto row = [&](int y) { return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch); };
    EXPECT_EQ(row(3)[3], 0xFFFF0000u);
    EXPECT_EQ(row(4)[4], 0xFF0000FFu);
    copy->UnlockRect();
    gfx::Surface* wrongSize = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, gfx::kFormatA8R8G8B8, gfx::kPoolSystemMem, &wrongSize),
              gfx::kOk);
    EXPECT_EQ(device->GetRenderTargetData(rtSurface, wrongSize), gfx::kErrInvalidCall);
    wrongSize->Release();
    copy->Release();
    rtSurface->Release();
    rt->Release();
}

// A lost device refuses Present and Reset; once restored it answers not-reset, and Reset is
// refused while the default-pool render target lives and succeeds once it is released.
TEST_F(DeviceTest, LostDeviceNeedsResetAfterDefaultPoolTexturesAreReleased) {
    gfx::Texture* rt = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, gfx::kUsageRenderTarget, gfx::kFormatA8R8G8B8, gfx::kPoolDefault, &rt),
              gfx::kOk);
    gfx::Texture* managed = MakeTexture(1, 1, {0xFFFFFFFFu});
    device->SetRenderState(gfx::kRsAlphaBlendEnable, 1);
    EXPECT_EQ(device->TestCooperativeLevel(), gfx::kOk);

    gfx::test::SetDeviceLost(device, true);  // as a minimised window does
    EXPECT_EQ(device->TestCooperativeLevel(), gfx::kErrDeviceLost);
    EXPECT_EQ(device->Present(), gfx::kErrDeviceLost);
    EXPECT_EQ(device->Reset(&params), gfx::kErrDeviceLost);

    gfx::test::SetDeviceLost(device, false);  // restored
    EXPECT_EQ(device->TestCooperativeLevel(), gfx::kErrDeviceNotReset);
    // Restored but not yet reset, Present still reports the device lost.
    EXPECT_EQ(device->Present(), gfx::kErrDeviceLost);
    EXPECT_EQ(device->Reset(&params), gfx::kErrInvalidCall);  // the render target is still alive
    EXPECT_EQ(device->TestCooperativeLevel(), gfx::kErrDeviceNotReset);
    rt->Release();
    ASSERT_EQ(device->Reset(&params), gfx::kOk);
    EXPECT_EQ(device->TestCooperativeLevel(), gfx::kOk);
    EXPECT_EQ(device->Present(), gfx::kOk);
    // A reset puts every state back to its default; managed textures survive it.
    uint32_t blend = 9;
    // blend starts at 9, so a value left unwritten would not pass as the default 0.
    device->GetRenderState(gfx::kRsAlphaBlendEnable, &blend);
    EXPECT_EQ(blend, 0u);
    EXPECT_EQ(managed->GetLevelCount(), 1u);
    gfx::LockedRect lr;
    ASSERT_EQ(managed->LockRect(0, &lr, nullptr, 0), gfx::kOk);
    EXPECT_EQ(*static_cast<uint32_t*>(lr.bits), 0xFFFFFFFFu);
    managed->UnlockRect(0);
    managed->Release();
}

// Present copies the back buffer to the front, and the red clear after it changes only the back
// buffer, so the front still shows the green 8 by 8 quad at (0, 0) and black at (10, 10), outside
// it.
TEST_F(DeviceTest, PresentKeepsTheFrontBufferPicture) {
    Quad(0, 0, 8, 8, 0xFF00FF00u);
    ASSERT_EQ(device->Present(), gfx::kOk);
    device->Clear(0, nullptr, gfx::kClearTarget, 0xFFFF0000u, 1.0f, 0);
    gfx::Surface* front = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(kW, kH, gfx::kFormatA8R8G8B8, gfx::kPoolSystemMem, &front), gfx::kOk);
    ASSERT_EQ(device->GetFrontBufferData(0, front), gfx::kOk);
    gfx::LockedRect lr;
    front->LockRect(&lr, nullptr, 0);
    EXPECT_EQ(static_cast<uint32_t*>(lr.bits)[0], 0xFF00FF00u);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + 10 * lr.pitch)[10], 0xFF000000u);
    front->UnlockRect();
    front->Release();
}

// A present leaves the back buffer's picture as it was, whatever comes first after it: drawn
// over in part or whole without being read, blended over, cleared in part, drawn by the
// general rasteriser, locked, presented again. Each step runs once after a present and once
// on a device that never presented; the back buffers must agree and the front keep the picture.
TEST_F(DeviceTest, PresentLeavesTheBackBufferAsItWas) {
    const float w = float(kW), h = float(kH);
    auto paint = [&] {
        device->Clear(0, nullptr, gfx::kClearTarget, 0xFF203040u, 1.0f, 0);
        Quad(1, 1, w / 3, h / 2, 0xFFFF0000u);
        Quad(w / 2, h / 3, w - 2, h - 1, 0xFF00FFFFu);
    };
    // Filtered quads of a texture with every kind of alpha, blended.
    auto blendTexture = [&](const std::vector<std::array<float, 4>>& quads) {
        gfx::Texture* tex = MakeTexture(4, 4,
                                        {0xFFFF0000u, 0x80FF0000u, 0x00000000u, 0xFF00FF00u,  //
                                         0x40FFFFFFu, 0xFF0000FFu, 0xC0FF00FFu, 0x10FFFF00u,  //
                                         0xFF102030u, 0x20405060u, 0xFFFFFFFFu, 0x80000000u,  //
                                         0x00FFFFFFu, 0xFF808080u, 0x7F7F7F7Fu, 0xFF000000u});
        UseTexture(tex, gfx::kFilterLinear, gfx::kAddressClamp);
        AlphaBlend(true);
        for (const auto& r : quads) Quad(r[0], r[1], r[2], r[3]);
        AlphaBlend(false);
        UseTexture(nullptr, gfx::kFilterPoint, gfx::kAddressClamp);
        tex->Release();
    };
    // presents marks steps that present on their own; after them the front buffer holds the step's
    // work, not the painted picture, so the front check is skipped.
    struct Step {
        const char* name;
        std::function<void()> run;
        bool presents = false;
    };
    const std::vector<Step> steps = {
        {"nothing", [] {}},
        {"an opaque quad over the left part", [&] { Quad(0, 0, w / 2, h, 0xFF00FF00u); }},
        {"an opaque quad inside", [&] { Quad(3, 2, w - 5, h - 4, 0xFF00FF00u); }},
        {"opaque quads over all of it",
         [&] {
             Quad(0, 0, w / 2, h, 0xFF00FF00u);
             Quad(w / 2, 0, w, h, 0xFF0000FFu);
         }},
        {"a blended quad",
         [&] {
             AlphaBlend(true);
             Quad(0, 0, w, h, 0x80FF0000u);
             AlphaBlend(false);
         }},
        {"a filtered texture blended over a part",
         [&] {
             blendTexture({{w / 4, 3, w - 3, h - 6}});
         }},
        {"filtered textures blended side by side from the left edge",
         [&] {
             blendTexture({{0, 0, w / 2 + 3, h - 6}, {w / 2 + 3, 0, w, h}});
         }},
        {"a cleared rectangle",
         [&] {
             gfx::Rect r{2, 2, 9, 7};
             device->Clear(1, &r, gfx::kClearTarget, 0xFF123456u, 1.0f, 0);
         }},
        {"a single triangle",
         [&] {
             Draw(gfx::kTriangleList, 1, {V(0, 0), V(w, 0), V(0, h)});
         }},
        {"a lock",
         [&] {
             gfx::Surface* back = nullptr;
             ASSERT_EQ(device->GetBackBuffer(0, 0, 0, &back), gfx::kOk);
             gfx::LockedRect lr{};
             ASSERT_EQ(back->LockRect(&lr, nullptr, 0), gfx::kOk);
             // One pixel is written straight through the locked pointer, so a present that had
             // left the back buffer in another state would show here.
             static_cast<uint32_t*>(lr.bits)[kW + 3] = 0xFF445566u;
             back->UnlockRect();
             back->Release();
         }},
        {"a part, a present, the rest",
         [&] {
             Quad(0, 0, w / 2, h, 0xFF00FF00u);
             ASSERT_EQ(device->Present(), gfx::kOk);
             Quad(w / 4, h / 4, w, h, 0xFF0000FFu);
         },
         true},
        {"a second present, then a quad",
         [&] {
             ASSERT_EQ(device->Present(), gfx::kOk);
             Quad(w / 4, 0, w / 2, h, 0xFF0000FFu);
         },
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Each run starts with Make and paint, so the only difference between the two runs of a
        // step is the present before it.
        Make(gfx::kFormatA8R8G8B8);
        paint();
        step.run();
        const std::vector<uint32_t> expected = Pixels();

        Make(gfx::kFormatA8R8G8B8);
        paint();
        const std::vector<uint32_t> picture = Pixels();
        ASSERT_EQ(device->Present(), gfx::kOk);
        step.run();
        EXPECT_EQ(Pixels(), expected);
        if (!step.presents) {
            std::vector<uint32_t> front(kW * kH);
            // ReadFrontBuffer fills front with kW * kH pixels of what was last presented, which
            // must be the painted picture.
            ASSERT_TRUE(gfx::test::ReadFrontBuffer(device, front.data(), kW, kH));
            EXPECT_EQ(front, picture);
        }
    }
}

TEST_F(DeviceTest, BadInputIsRefusedOrIgnoredWithoutHarm) {
    // Unknown state numbers inside the tables are kept; beyond them refused.
    uint32_t v = 0;
    // State 250 lies inside the render-state table though it names no known state, so it is stored
    // and read back; 100000 lies beyond and is refused. Likewise stage 9 and sampler state 99 are
    // refused, while stage state 31 is kept.
    EXPECT_EQ(device->SetRenderState(250, 1234), gfx::kOk);
    EXPECT_EQ(device->GetRenderState(250, &v), gfx::kOk);
    EXPECT_EQ(v, 1234u);
    EXPECT_EQ(device->SetRenderState(100000, 1), gfx::kErrInvalidCall);
    EXPECT_EQ(device->SetTextureStageState(9, 1, 1), gfx::kErrInvalidCall);
    EXPECT_EQ(device->SetSamplerState(0, 99, 1), gfx::kErrInvalidCall);
    EXPECT_EQ(device->SetTextureStageState(0, 31, 77), gfx::kOk);
    device->SetRenderState(gfx::kRsSrcBlend, 99);  // an unknown blend factor draws, as one
    AlphaBlend(false);

    // Released texture still set on the stage: the draw does nothing.
    gfx::Texture* tex = MakeTexture(1, 1, {0xFFFFFFFFu});
    UseTexture(tex, gfx::kFilterPoint, gfx::kAddressClamp);
    EXPECT_EQ(tex->Release(), 0u);
    EXPECT_EQ(Quad(0, 0, 8, 8), gfx::kOk);
    // Zero vertices, no vertex data, a short stride, a foreign vertex format, no scene.
    EXPECT_EQ(Draw(gfx::kTriangleList, 0, {}), gfx::kOk);
    device->BeginScene();
    // Inside a scene, null vertex data, a stride of 12 for 28-byte vertices, primitive type 77 and
    // vertex format 0x140 without a position are each refused; after EndScene even the valid draw
    // is refused.
    EXPECT_EQ(device->DrawPrimitiveUP(gfx::kTriangleList, 1, nullptr, 28), gfx::kErrInvalidCall);
    gfx::TLVertex tri[3] = {V(0, 0), V(8, 0), V(0, 8)};
    EXPECT_EQ(device->DrawPrimitiveUP(gfx::kTriangleList, 1, tri, 12), gfx::kErrInvalidCall);
    EXPECT_EQ(device->DrawPrimitiveUP(77, 1, tri, 28), gfx::kErrInvalidCall);
    device->SetFVF(0x140);  // no position
    EXPECT_EQ(device->DrawPrimitiveUP(gfx::kTriangleList, 1, tri, 28), gfx::kErrInvalidCall);
    device->SetFVF(gfx::kFvfTLVertex);
    device->EndScene();
    EXPECT_EQ(device->DrawPrimitiveUP(gfx::kTriangleList, 1, tri, 28), gfx::kErrInvalidCall);
    // Vertices that are not numbers, or absurdly far away, draw nothing and do not crash.
    float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Draw(gfx::kTriangleList, 1, {V(nan, 0), V(8, nan), V(0, 8)}), gfx::kOk);
    EXPECT_EQ(Draw(gfx::kLineList, 1, {V(-1e30f, 0), V(1e30f, 5)}), gfx::kOk);
    // Every pixel is still the black of creation, so neither the bad draws nor the released
    // texture left a mark.
    for (uint32_t c : Pixels()) ASSERT_EQ(c, 0xFF000000u);

    // After the draw the device let go of the texture; null pointers are refused.
    device->SetTexture(0, nullptr);
    gfx::Texture* none = nullptr;
    EXPECT_EQ(device->GetTexture(0, &none), gfx::kOk);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(device->GetBackBuffer(0, 0, 0, nullptr), gfx::kErrInvalidCall);
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), gfx::kErrInvalidCall);
    EXPECT_EQ(device->GetRenderTargetData(nullptr, nullptr), gfx::kErrInvalidCall);
    EXPECT_EQ(device->Reset(nullptr), gfx::kErrInvalidCall);
    gfx::Texture* huge = nullptr;
    // A width of 100000 and format 99 are both refused, and huge stays null.
    EXPECT_NE(device->CreateTexture(100000, 4, 1, 0, gfx::kFormatA8R8G8B8, gfx::kPoolManaged, &huge), gfx::kOk);
    EXPECT_NE(device->CreateTexture(4, 4, 1, 0, 99, gfx::kPoolManaged, &huge), gfx::kOk);
    EXPECT_EQ(huge, nullptr);
    gfx::SafeRelease(huge);
}

namespace {
// A window procedure that answers 0 to every message; the test needs a window, not its handling.
intptr_t NoProc(os::Window*, uint32_t, uintptr_t, intptr_t) { return 0; }
}  // namespace

TEST(GfxPresent, PresentsIntoARealWindowUnderTheHeadlessDriver) {
    os::WindowClass wc;
    wc.name = "GfxPresentTest";
    wc.proc = NoProc;
    ASSERT_TRUE(os::RegisterWindowClass(wc));
    os::WindowParams wp;
    wp.className = "GfxPresentTest";
    wp.style = os::kStyleCaption;
    wp.width = 320;
    wp.height = 240;
    wp.backBufferWidth = 320;
    wp.backBufferHeight = 240;
    os::Window* window = os::CreateWindow(wp);
    // CreateWindow returns null when no video driver can make a window; the class is unregistered
    // before the skip so it can be registered again later.
    if (!window) {
        os::UnregisterWindowClass("GfxPresentTest");
        GTEST_SKIP() << "no video driver for a window";
    }
    gfx::Factory* factory = gfx::CreateFactory(gfx::kSdkVersion);
    gfx::PresentParameters pp;
    // Windowed, with discard swapping and immediate presents, so the three presents below do not
    // wait for the display.
    pp.windowed = 1;
    pp.swapEffect = gfx::kSwapDiscard;
    pp.deviceWindow = window;
    pp.presentationInterval = gfx::kPresentIntervalImmediate;
    gfx::Device* device = nullptr;
    ASSERT_EQ(
        factory->CreateDevice(0, gfx::kDeviceHardware, window, gfx::kCreateSoftwareVertexProcessing, &pp, &device),
        gfx::kOk);
    EXPECT_EQ(pp.backBufferWidth, 320u);  // taken from the window
    EXPECT_NE(pp.backBufferFormat, gfx::kFormatUnknown);
    device->Clear(0, nullptr, gfx::kClearTarget, 0xFF336699u, 1.0f, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(device->Present(), gfx::kOk);
    EXPECT_EQ(device->TestCooperativeLevel(), gfx::kOk);

    // Minimised and restored between two looks: the device still needs its reset.
    os::test::ResetSeam();
    os::test::SetScript({{0, os::test::EventKind::Minimise}, {0, os::test::EventKind::Restore}});
    os::Message m;
    // Messages are pumped for at most 20 rounds while scripted events remain, then drained once
    // more so the restore's own messages are handled before the checks.
    for (int i = 0; i < 20 && os::test::PendingScriptEvents() > 0; ++i)
        while (os::PeekMessage(&m, true)) os::DispatchMessage(m);
    while (os::PeekMessage(&m, true)) os::DispatchMessage(m);
    EXPECT_FALSE(os::IsMinimised(window));
    // Though restored, the device still answers not-reset, because the minimise lost it and only
    // Reset brings it back.
    EXPECT_EQ(device->TestCooperativeLevel(), gfx::kErrDeviceNotReset);
    EXPECT_EQ(device->Reset(&pp), gfx::kOk);
    EXPECT_EQ(device->TestCooperativeLevel(), gfx::kOk);
    os::test::ResetSeam();
    // The window may go before the device, as a fatal error can make it happen.
    os::DestroyWindow(window);
    EXPECT_EQ(device->Present(), gfx::kOk);
    device->Release();
    factory->Release();
    os::UnregisterWindowClass("GfxPresentTest");
}
