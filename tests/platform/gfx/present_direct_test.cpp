// Present hands a 32-bit back buffer's own rows to the window; other formats are converted
// first. Either way the window and the front buffer must show what the back buffer held.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/formats.h"
#include "platform/gfx/present.h"
#include "platform/os/messages.h"
#include "platform/os/test_seam.h"
#include "platform/os/window.h"
#include "tests/support/saved_env.h"

namespace {

// 50 pixels of 4 bytes: rows padded, so a pitch taken for the width shows.
constexpr uint32_t kW = 50, kH = 30;

intptr_t QuietProc(os::Window*, uint32_t, uintptr_t, intptr_t) { return 0; }

// Every pixel its own colour, with a fourth byte that is neither 0 nor 0xFF in most pixels,
// so an unused byte that leaks into the picture shows.
uint32_t Pattern(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t v = (x * 2654435761u) ^ (y * 40503u) ^ (seed * 0x9E3779B9u);
    return v ^ (v >> 13);
}

// Writes the pattern into the back buffer through a lock, in the buffer's own format.
void FillBackBuffer(gfx::Device* device, uint32_t seed) {
    gfx::Surface* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, 0, &back), gfx::kOk);
    gfx::SurfaceDesc desc{};
    back->GetDesc(&desc);
    gfx::LockedRect lr{};
    ASSERT_EQ(back->LockRect(&lr, nullptr, 0), gfx::kOk);
    for (uint32_t y = 0; y < kH; ++y) {
        auto* row = static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch;
        for (uint32_t x = 0; x < kW; ++x) {
            uint32_t v = Pattern(x, y, seed);
            if (gfx::BytesPerPixel(desc.format) == 4)
                reinterpret_cast<uint32_t*>(row)[x] = v;
            else
                reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v);
        }
    }
    back->UnlockRect();
    back->Release();
}

// The back buffer as ARGB, by the device's own conversion.
std::vector<uint32_t> BackBufferArgb(gfx::Device* device) {
    std::vector<uint32_t> p(size_t(kW) * kH);
    EXPECT_TRUE(gfx::test::ReadBackBuffer(device, p.data(), kW, kH));
    return p;
}

std::vector<uint32_t> FrontBuffer(gfx::Device* device) {
    std::vector<uint32_t> p(size_t(kW) * kH);
    gfx::Surface* front = nullptr;
    EXPECT_EQ(device->CreateOffscreenPlainSurface(kW, kH, gfx::kFormatA8R8G8B8, gfx::kPoolSystemMem, &front), gfx::kOk);
    if (!front) return p;
    EXPECT_EQ(device->GetFrontBufferData(0, front), gfx::kOk);
    gfx::LockedRect lr{};
    EXPECT_EQ(front->LockRect(&lr, nullptr, 0), gfx::kOk);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            p[size_t(y) * kW + x] = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x];
    front->UnlockRect();
    front->Release();
    return p;
}

struct Case {
    const char* name;
    gfx::Format format;
    const char* path;
    int clientW, clientH;  // the window: the back buffer's size, or larger (scaled)
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PresentDirect : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        os::test::ResetSeam();
        gfx::test::ShowHeadlessWindows(true);
        os::WindowClass cls;
        cls.name = "KestrixPresentDirect";
        cls.proc = QuietProc;
        ASSERT_TRUE(os::RegisterWindowClass(cls));
    }
    void TearDown() override {
        gfx::SafeRelease(device_);
        gfx::SafeRelease(factory_);
        if (window_) os::DestroyWindow(window_);
        os::UnregisterWindowClass("KestrixPresentDirect");
        gfx::test::ShowHeadlessWindows(false);
        os::test::ResetSeam();
    }

    // A device on a window of the case's size and present path.
    void Make(const Case& c) {
        if (c.path) setenv("KESTRIX_PRESENT", c.path, 1);
        os::WindowParams p;
        p.className = "KestrixPresentDirect";
        p.backBufferWidth = kW;
        p.backBufferHeight = kH;
        int frame = os::GetSystemMetric(os::Metric::DialogFrameX);
        p.style = os::kStyleCaption | os::kStyleSysMenu;
        p.width = c.clientW + 2 * frame;
        p.height = c.clientH + os::GetSystemMetric(os::Metric::CaptionHeight) + 2 * frame;
        window_ = os::CreateWindow(p);
        ASSERT_NE(window_, nullptr);
        os::ShowWindow(window_, 1);
        factory_ = gfx::CreateFactory(gfx::kSdkVersion);
        ASSERT_NE(factory_, nullptr);
        gfx::PresentParameters pp;
        pp.backBufferWidth = kW;
        pp.backBufferHeight = kH;
        pp.backBufferFormat = c.format;
        pp.backBufferCount = 1;
        pp.swapEffect = gfx::kSwapDiscard;
        pp.windowed = 1;
        pp.deviceWindow = window_;
        pp.presentationInterval = gfx::kPresentIntervalImmediate;
        ASSERT_EQ(factory_->CreateDevice(0, gfx::kDeviceHardware, window_, gfx::kCreateSoftwareVertexProcessing, &pp,
                                         &device_),
                  gfx::kOk);
    }

    struct Picture {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
    };
    Picture Window() {
        Picture p;
        EXPECT_TRUE(gfx::test::ReadWindowPicture(device_->impl()->presenter, &p.pixels, &p.width, &p.height));
        return p;
    }

    gfx::Factory* factory_ = nullptr;
    gfx::Device* device_ = nullptr;
    os::Window* window_ = nullptr;
    kxtest::SavedEnv present_{"KESTRIX_PRESENT"};  // put back after each test
};

TEST_P(PresentDirect, TheWindowShowsTheBackBufferAsTheConvertingPathDoes) {
    const Case& c = GetParam();
    Make(c);
    ASSERT_NE(device_, nullptr);
    FillBackBuffer(device_, 1);
    ASSERT_EQ(device_->Present(), gfx::kOk);
    ASSERT_NE(device_->impl()->presenter, nullptr);
    ASSERT_EQ(gfx::PathOf(device_->impl()->presenter),
              std::string(c.path) == "gpu" ? gfx::PresentPath::kGpu : gfx::PresentPath::kSurface);
    Picture shown = Window();
    ASSERT_EQ(shown.width, c.clientW);
    ASSERT_EQ(shown.height, c.clientH);

    // The same back buffer converted to ARGB first and shown the old way.
    std::vector<uint32_t> argb = BackBufferArgb(device_);
    gfx::PresentPicture(device_->impl()->presenter, argb.data(), kW, kH);
    Picture converted = Window();
    ASSERT_EQ(shown.pixels.size(), converted.pixels.size());
    for (size_t i = 0; i < shown.pixels.size(); ++i)
        ASSERT_EQ(shown.pixels[i], converted.pixels[i]) << "window pixel " << i % c.clientW << "," << i / c.clientW;

    // Unscaled, the window holds the back buffer's colours exactly.
    if (uint32_t(c.clientW) == kW && uint32_t(c.clientH) == kH) {
        for (size_t i = 0; i < argb.size(); ++i)
            ASSERT_EQ(shown.pixels[i] & 0x00FFFFFFu, argb[i] & 0x00FFFFFFu) << "pixel " << i % kW << "," << i / kW;
    }
}

TEST_P(PresentDirect, TheFrontBufferKeepsThePresentedPictureWhileTheBackBufferMovesOn) {
    Make(GetParam());
    ASSERT_NE(device_, nullptr);
    FillBackBuffer(device_, 2);
    std::vector<uint32_t> first = BackBufferArgb(device_);
    for (uint32_t& p : first) p |= GetParam().format == gfx::kFormatA8R8G8B8 ? 0 : 0xFF000000u;
    ASSERT_EQ(device_->Present(), gfx::kOk);

    device_->Clear(0, nullptr, gfx::kClearTarget, 0xFF204060u, 1.0f, 0);
    EXPECT_EQ(FrontBuffer(device_), first) << "drawing after present changed the front buffer";
    EXPECT_EQ(FrontBuffer(device_), first) << "a second read differs";

    // Presented twice with no drawing in between, and read between the two.
    ASSERT_EQ(device_->Present(), gfx::kOk);
    std::vector<uint32_t> cleared(size_t(kW) * kH, 0xFF204060u);
    if (GetParam().format == gfx::kFormatR5G6B5) cleared = BackBufferArgb(device_);
    EXPECT_EQ(FrontBuffer(device_), cleared);
    ASSERT_EQ(device_->Present(), gfx::kOk);
    EXPECT_EQ(FrontBuffer(device_), cleared);

    // A change through a lock reaches the front buffer at the next present, not before.
    FillBackBuffer(device_, 3);
    EXPECT_EQ(FrontBuffer(device_), cleared);
    std::vector<uint32_t> third = BackBufferArgb(device_);
    for (uint32_t& p : third) p |= GetParam().format == gfx::kFormatA8R8G8B8 ? 0 : 0xFF000000u;
    ASSERT_EQ(device_->Present(), gfx::kOk);
    EXPECT_EQ(FrontBuffer(device_), third);
}

INSTANTIATE_TEST_SUITE_P(Formats, PresentDirect,
                         ::testing::Values(Case{"X8R8G8B8Surface", gfx::kFormatX8R8G8B8, "surface", 50, 30},
                                           Case{"A8R8G8B8Surface", gfx::kFormatA8R8G8B8, "surface", 50, 30},
                                           Case{"R5G6B5Surface", gfx::kFormatR5G6B5, "surface", 50, 30},
                                           Case{"X8R8G8B8SurfaceScaled", gfx::kFormatX8R8G8B8, "surface", 200, 110},
                                           Case{"A8R8G8B8SurfaceScaled", gfx::kFormatA8R8G8B8, "surface", 150, 150},
                                           Case{"X8R8G8B8Gpu", gfx::kFormatX8R8G8B8, "gpu", 50, 30},
                                           Case{"A8R8G8B8GpuScaled", gfx::kFormatA8R8G8B8, "gpu", 200, 110}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The same picture drawn again goes to the window only when the window's buffer may have lost
// it; a changed pixel, an uncovered window and a front-buffer read in between all show again.
TEST_F(PresentDirect, AnUnchangedPictureIsNotCopiedIntoTheWindowAgain) {
    Make(Case{"X8R8G8B8Surface", gfx::kFormatX8R8G8B8, "surface", 50, 30});
    ASSERT_NE(device_, nullptr);
    auto copied = [&] { return gfx::test::WindowPicturesCopied(device_->impl()->presenter); };
    FillBackBuffer(device_, 4);
    ASSERT_EQ(device_->Present(), gfx::kOk);
    ASSERT_EQ(copied(), 1u);
    FillBackBuffer(device_, 4);  // drawn again, the same pixels
    ASSERT_EQ(device_->Present(), gfx::kOk);
    EXPECT_EQ(copied(), 1u);

    gfx::Surface* back = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, 0, &back), gfx::kOk);
    gfx::LockedRect lr{};
    ASSERT_EQ(back->LockRect(&lr, nullptr, 0), gfx::kOk);
    static_cast<uint32_t*>(lr.bits)[kW * kH / 2 - 1] ^= 0x00010000u;  // one pixel, one level
    back->UnlockRect();
    back->Release();
    ASSERT_EQ(device_->Present(), gfx::kOk);
    EXPECT_EQ(copied(), 2u);
    EXPECT_EQ(Window().pixels, BackBufferArgb(device_));

    EXPECT_EQ(FrontBuffer(device_).size(), size_t(kW) * kH);  // sets the front's unused bytes
    ASSERT_EQ(device_->Present(), gfx::kOk);
    EXPECT_EQ(copied(), 2u) << "the front buffer's own copy is not the picture";

    os::test::AddScriptEvent({0, os::test::EventKind::Expose});
    os::Message m;
    while (os::PeekMessage(&m, true)) {}
    ASSERT_EQ(device_->Present(), gfx::kOk);
    EXPECT_EQ(copied(), 3u) << "an uncovered window shows the picture again";
}

}  // namespace
