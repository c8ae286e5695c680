/*
 * Each test builds a window of the requested shape and a presenter on the path named by
 * KESTRIX_PRESENT, shows a picture of coloured blocks, then reads the window's pixels and the
 * back-buffer pixel under each of them before tearing both down. The parameterised test compares
 * the gpu and surface paths pixel for pixel inside the letterbox and checks for black bars outside
 * it. Further tests cover the fallback when no path or an unknown one is asked for, a headless
 * driver, the nearest-pixel scaler at both vector levels, and the refresh pacer on a virtual
 * clock. SavedEnv members put the environment variables back after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gfx/pixel_ops.h"
#include "platform/gfx/present.h"
#include "platform/os/clock.h"
#include "platform/os/test_seam.h"
#include "platform/os/window.h"
#include "tests/support/saved_env.h"

namespace {

using gfx::PresentPath;

intptr_t QuietProc(os::Window*, uint32_t, uintptr_t, intptr_t) { return 0; }

constexpr int kPictureW = 200, kPictureH = 150;
// Block side in pixels; the interior test below keeps two pixels from each block edge, so six of
// every ten per axis count as interior.
constexpr int kBlock = 10;

// Blocks of 10x10 pixels, each its own colour, none of them black.
uint32_t BlockColour(int x, int y) {
    uint32_t bx = uint32_t(x / kBlock), by = uint32_t(y / kBlock);
    // Example: block bx=2, by=1 gives red 40+22=62, green 60+13=73, blue 90+14+5=109. Green stays
    // between 60 and 242 for the 15 block rows, so no block is black after masking off alpha, and
    // a bar can't be mistaken for picture.
    return 0xFF000000u | ((40 + bx * 11) & 0xFF) << 16 | ((60 + by * 13) & 0xFF) << 8 | ((90 + bx * 7 + by * 5) & 0xFF);
}

std::vector<uint32_t> BlockPicture() {
    std::vector<uint32_t> p(size_t(kPictureW) * kPictureH);
    for (int y = 0; y < kPictureH; ++y)
        for (int x = 0; x < kPictureW; ++x) p[size_t(y) * kPictureW + x] = BlockColour(x, y);
    return p;
}

// How the window is shown: a window of the picture's size, a wider window (scaled, bars
// left and right), a taller one (bars above and below), or full screen on the desktop.
struct Screen {
    const char* name;
    // With 0, Show turns windowed mode off and uses a popup the size of the screen.
    int clientW, clientH;  // 0: full screen
};

// One window, one presenter on the path asked for, one picture shown and read back.
struct Shown {
    PresentPath path = PresentPath::kSurface;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    os::Letterbox box;
    // Filled by WindowToBackBuffer, in the same row order as pixels.
    std::vector<std::pair<int, int>> pointer;  // back-buffer pixel of each window pixel (x, y)
};

class PresentPaths : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override {
        os::test::ResetSeam();
        gfx::test::ShowHeadlessWindows(true);
        os::WindowClass cls;
        cls.name = "KestrixPresent";
        cls.proc = QuietProc;
        ASSERT_TRUE(os::RegisterWindowClass(cls));
    }
    void TearDown() override {
        os::UnregisterWindowClass("KestrixPresent");
        gfx::test::ShowHeadlessWindows(false);
        os::test::ResetSeam();
    }

    // A null path unsets KESTRIX_PRESENT so the automatic choice applies; the variables are set
    // before the window and presenter are created, and the path taken is read back with PathOf.
    Shown Show(const Screen& screen, const char* path) {
        Shown s;
        if (path)
            setenv("KESTRIX_PRESENT", path, 1);
        else
            unsetenv("KESTRIX_PRESENT");
        os::WindowParams p;
        p.className = "KestrixPresent";
        p.backBufferWidth = kPictureW;
        p.backBufferHeight = kPictureH;
        if (screen.clientW == 0) {
            setenv("KESTRIX_WINDOWED", "0", 1);
            p.style = os::kStylePopup;
            p.width = os::GetSystemMetric(os::Metric::ScreenWidth);
            p.height = os::GetSystemMetric(os::Metric::ScreenHeight);
        } else {
            int frame = os::GetSystemMetric(os::Metric::DialogFrameX);
            p.style = os::kStyleCaption | os::kStyleSysMenu;
            // Frame on both sides, plus the caption, so the client area is exactly clientW by
            // clientH.
            p.width = screen.clientW + 2 * frame;
            p.height = screen.clientH + os::GetSystemMetric(os::Metric::CaptionHeight) + 2 * frame;
        }
        os::Window* window = os::CreateWindow(p);
        EXPECT_NE(window, nullptr);
        // A failed window returns an empty Shown, which the path and size assertions in the tests
        // then catch.
        if (!window) return s;
        os::ShowWindow(window, 1);
        gfx::Presenter* presenter = gfx::CreatePresenter(window, false);
        EXPECT_NE(presenter, nullptr);
        if (presenter) {
            s.path = gfx::PathOf(presenter);
            std::vector<uint32_t> picture = BlockPicture();
            gfx::PresentPicture(presenter, picture.data(), kPictureW, kPictureH);
            EXPECT_TRUE(gfx::test::ReadWindowPicture(presenter, &s.pixels, &s.width, &s.height));
            // The letterbox and pointer mapping are read while the window and presenter still
            // exist; both are destroyed only after this.
            s.box = os::WindowLetterbox(window);
            s.pointer.resize(s.pixels.size());
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x) {
                    auto& bb = s.pointer[size_t(y) * s.width + x];
                    os::WindowToBackBuffer(window, x, y, &bb.first, &bb.second);
                }
            gfx::DestroyPresenter(presenter);
        }
        os::DestroyWindow(window);
        return s;
    }

    kxtest::SavedEnv present_{"KESTRIX_PRESENT"}, windowed_{"KESTRIX_WINDOWED"};  // put back after each test
};

bool InBox(const os::Letterbox& b, int x, int y) {
    return x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
}

TEST_P(PresentPaths, BothPathsShowTheSamePictureWhereThePointerSaysItIs) {
    Shown gpu = Show(GetParam(), "gpu");
    Shown surface = Show(GetParam(), "surface");
    ASSERT_EQ(gpu.path, PresentPath::kGpu);
    ASSERT_EQ(surface.path, PresentPath::kSurface);
    ASSERT_EQ(gpu.width, surface.width);
    ASSERT_EQ(gpu.height, surface.height);
    ASSERT_FALSE(surface.pixels.empty());
    const os::Letterbox box = surface.box;
    // Only a letterbox of the picture's own size means no scaling, and then the two paths must
    // match everywhere.
    bool oneToOne = box.width == kPictureW && box.height == kPictureH;
    int checkedInside = 0;
    for (int y = 0; y < surface.height; ++y) {
        for (int x = 0; x < surface.width; ++x) {
            size_t i = size_t(y) * surface.width + x;
            // Alpha is masked off: the comparison covers colour only.
            uint32_t g = gpu.pixels[i] & 0xFFFFFFu, s = surface.pixels[i] & 0xFFFFFFu;
            // Outside the letterbox both paths must leave black bars.
            if (!InBox(box, x, y)) {
                ASSERT_EQ(s, 0u) << "bar at " << x << "," << y;
                ASSERT_EQ(g, 0u) << "bar at " << x << "," << y;
                continue;
            }
            // Back-buffer coordinates of this window pixel, used to find the block colour expected
            // under it.
            auto [bx, by] = surface.pointer[i];
            uint32_t under = BlockColour(bx, by) & 0xFFFFFFu;
            // The surface path shows exactly the pixel the pointer reports there.
            ASSERT_EQ(s, under) << "window pixel " << x << "," << y;
            // The renderer smooths an enlarged picture at block edges; inside blocks the
            // two paths agree pixel for pixel, and everywhere when nothing is scaled.
            bool interior =
                bx % kBlock >= 2 && bx % kBlock <= kBlock - 3 && by % kBlock >= 2 && by % kBlock <= kBlock - 3;
            if (oneToOne || interior) {
                ASSERT_EQ(g, s) << "window pixel " << x << "," << y;
                ++checkedInside;
            }
        }
    }
    // Guards against a pass that compared almost nothing: interior pixels alone make about 36% of
    // a scaled box (6 by 6 of every 10 by 10), above the quarter asked for.
    EXPECT_GT(checkedInside, box.width * box.height / 4);
}

INSTANTIATE_TEST_SUITE_P(Screens, PresentPaths,
                         ::testing::Values(Screen{"Window", kPictureW, kPictureH}, Screen{"Wider", 333, 200},
                                           Screen{"Taller", 300, 400}, Screen{"FullScreen", 0, 0}),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

TEST_F(PresentPaths, WithoutAGraphicsCardTheWindowSurfaceIsChosen) {
    Shown automatic = Show(Screen{"Window", kPictureW, kPictureH}, nullptr);
    EXPECT_EQ(automatic.path, PresentPath::kSurface);
    Shown unknown = Show(Screen{"Window", kPictureW, kPictureH}, "fast");
    // The value "fast" isn't a path, so the surface path is chosen as if nothing were asked for.
    EXPECT_EQ(unknown.path, PresentPath::kSurface) << "an unknown choice is no choice";
}

TEST_F(PresentPaths, TheWindowOfAHeadlessDriverIsLeftAlone) {
    // Nothing can show it, so presenting skips the copy: a headless game runs at the speed of
    // its drawing.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // Only the dummy video driver gives a window that nothing can show.
    if (!driver || std::string(driver) != "dummy") GTEST_SKIP() << "needs the dummy video driver";
    // With headless showing off, the window counts as unseen, so ReadWindowPicture returning false
    // shows that no picture was copied into it.
    gfx::test::ShowHeadlessWindows(false);
    os::WindowParams p;
    p.className = "KestrixPresent";
    p.style = os::kStyleCaption;
    p.width = p.backBufferWidth = kPictureW;
    p.height = p.backBufferHeight = kPictureH;
    os::Window* window = os::CreateWindow(p);
    ASSERT_NE(window, nullptr);
    os::ShowWindow(window, 1);
    gfx::Presenter* presenter = gfx::CreatePresenter(window, false);
    ASSERT_NE(presenter, nullptr);
    std::vector<uint32_t> picture = BlockPicture(), shown;
    gfx::PresentPicture(presenter, picture.data(), kPictureW, kPictureH);
    int w = 0, h = 0;
    EXPECT_FALSE(gfx::test::ReadWindowPicture(presenter, &shown, &w, &h));
    gfx::DestroyPresenter(presenter);
    os::DestroyWindow(window);
}

TEST(PictureScaling, EveryOutputPixelShowsTheSourcePixelItMapsTo) {
    struct Size {
        uint32_t w, h;
    };
    struct Case {
        Size source, shown;
    } cases[] = {
        {{7, 5}, {7, 5}},   {{7, 5}, {16, 9}},   {{7, 5}, {3, 2}},   {{7, 5}, {20, 11}},
        {{50, 4}, {64, 5}}, {{50, 4}, {123, 7}}, {{50, 4}, {33, 3}}, {{50, 4}, {57, 4}},  // eight at a time
    };
    // The same cases run with the AVX2 code off and then on; the flag is turned back on at the end
    // for the tests that follow.
    for (bool avx2 : {false, true}) {
        gfx::test::UseAvx2(avx2);
        for (const Case& c : cases) {
            const uint32_t sw = c.source.w, sh = c.source.h;
            const Size d = c.shown;
            std::vector<uint32_t> src(sw * sh);
            // Values i+1 are distinct and never zero, so any wrongly chosen source pixel shows.
            for (uint32_t i = 0; i < src.size(); ++i) src[i] = i + 1;
            // Pitch in bytes: three spare pixels per row, prefilled with 0xDEADBEEF, catch writes
            // past the row.
            const int32_t pitch = int32_t(d.w + 3) * 4;  // rows wider than the picture
            std::vector<uint32_t> dst(size_t(d.w + 3) * d.h, 0xDEADBEEFu);
            gfx::ScalePicture(src.data(), sw, sh, dst.data(), pitch, d.w, d.h);
            for (uint32_t y = 0; y < d.h; ++y) {
                for (uint32_t x = 0; x < d.w; ++x)
                    ASSERT_EQ(dst[y * (d.w + 3) + x], src[(y * sh / d.h) * sw + x * sw / d.w])
                        << sw << "x" << sh << " to " << d.w << "x" << d.h << " avx2 " << avx2;
                EXPECT_EQ(dst[y * (d.w + 3) + d.w], 0xDEADBEEFu) << "nothing written past the row";
            }
        }
    }
    gfx::test::UseAvx2(true);
}

TEST(RefreshPacing, PicturesGoOutNoFasterThanTheRefreshAndALateOneStartsAgain) {
    os::test::ResetSeam();
    // A virtual clock, so the waits below are measured exactly rather than slept.
    os::test::UseVirtualClock(true, 1);
    gfx::RefreshPacer pacer;
    // One refresh at 60 Hz, in nanoseconds.
    pacer.periodNs = 16'666'667;
    int64_t start = os::test::VirtualNanoseconds();
    pacer.WaitTurn();  // the first picture goes out at once
    EXPECT_LT(os::test::VirtualNanoseconds() - start, 100);
    for (int i = 1; i <= 3; ++i) {
        pacer.WaitTurn();
        // Turn i lands i periods after the start, within 100 ns.
        EXPECT_NEAR(double(os::test::VirtualNanoseconds() - start), double(i * pacer.periodNs), 100.0) << i;
    }
    // A frame that took longer than a refresh is shown at once; the grid restarts there.
    os::test::AdvanceVirtualClock(40'000'000);
    int64_t late = os::test::VirtualNanoseconds();
    pacer.WaitTurn();
    EXPECT_LT(os::test::VirtualNanoseconds() - late, 100);
    pacer.WaitTurn();
    // After a late frame, the next turn is one period after the late one, not on the old grid.
    EXPECT_NEAR(double(os::test::VirtualNanoseconds() - late), double(pacer.periodNs), 100.0);
    os::test::ResetSeam();
}

}  // namespace
