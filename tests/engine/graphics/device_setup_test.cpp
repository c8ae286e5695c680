/*
 * Tests how a graphic mode is set up and torn down. Cases cover the error text and exit on
 * failure, back-buffer format and presentation in full-screen and windowed modes, and the order of
 * start-up and shutdown steps reported to the startup observer. They also check the states and
 * transforms left on the device, screen size following the viewport, and raster queries. Finally
 * they check how display modes are merged into and queried from the mode list. GraphicModeTest
 * resets the OS test seam and marks the frame active before each test, and after each test
 * detaches the observer, then shuts down the engine and destroys the window.
 */
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/frame/engine_state.h"
#include "engine/frame/window.h"
#include "engine/graphics/device_setup_internal.h"
#include "engine/graphics/display_modes_internal.h"
#include "engine/graphics/scene.h"
#include "engine/graphics/startup_observer.h"
#include "platform/gfx/device.h"
#include "platform/os/test_seam.h"
#include "tests/support/golden.h"

namespace {

// Filled by RecordStep in the order the observer reports steps; tests clear it before each
// recording.
std::vector<std::string> gSteps;
void RecordStep(const char* step) { gSteps.push_back(step); }

class GraphicModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        os::test::ResetSeam();
        gEngine.frame.active = 1;
    }
    void TearDown() override {
        // Detached before shutdown so the TearDown steps are not appended to gSteps.
        test::SetStartupObserver(nullptr);
        ShutdownEngine();
        DestroyDXWindow();
    }
};

// Width, height and depth are printed exactly as passed, negative or unusual values included.
TEST(GraphicModeErrorTextTest, ShowsTheRequestAsPassed) {
    EXPECT_STREQ(GraphicModeErrorText(800, 600, 32).Text(),
                 "Could not set graphic mode. This app requires a video card capable to enter "
                 "800x600 32 mode. Make also sure you have DirectX9.0 correctly installed.");
    // The depth is shown as asked, before it is corrected to 16.
    EXPECT_NE(std::string(GraphicModeErrorText(640, 480, 24).Text()).find("enter 640x480 24 mode."), std::string::npos);
}

using GraphicModeDeathTest = GraphicModeTest;

TEST_F(GraphicModeDeathTest, FailuresEndThroughRuntimeError) {
    // The threadsafe style starts a fresh process for each death statement instead of forking this
    // one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Mode 3 and 3D mode 0 end with the short message; stderr is matched as a regular expression
    // and the exit code must be 1.
    EXPECT_EXIT(SetGraphicMode(64, 48, 32, 3, 0), ::testing::ExitedWithCode(1), "Could not set graphic mode\n");
    EXPECT_EXIT(SetGraphicMode3D(64, 48, 32, 0, 0), ::testing::ExitedWithCode(1), "Could not set graphic mode\n");
    // A size no device can have: the composed text, with the values as passed.
    EXPECT_EXIT(SetGraphicMode(-5, 16, 24, 2, 0), ::testing::ExitedWithCode(1),
                "capable to enter -5x16 24 mode\\. Make also sure");
}

TEST_F(GraphicModeTest, FullScreenAndWindowedPresentation) {
    struct Case {
        int32_t depth, mode;
        gfx::Format format;  // 0: the desktop's
        uint32_t interval;
        int32_t screenDepth;
    };
    // The desktop mode is read through a temporary factory, released at once, so the windowed case
    // can expect the desktop's format.
    gfx::DisplayMode desktop{};
    gfx::Factory* factory = gfx::CreateFactory(gfx::kSdkVersion);
    ASSERT_NE(factory, nullptr);
    factory->GetAdapterDisplayMode(0, &desktop);
    factory->Release();

    // A8R8G8B8 is no display format, so X8R8G8B8 is the first that passes full screen,
    // whatever depth was asked for.
    for (const Case& c : {Case{32, 1, gfx::kFormatX8R8G8B8, 0, 32}, Case{16, 1, gfx::kFormatX8R8G8B8, 0, 16},
                          Case{24, 2, desktop.format, 0x80000000u, 16}}) {
        SCOPED_TRACE(c.mode);
        // The windowed case asks for 24 bits. That depth is corrected to 16 for GetScreenDepth,
        // while the back buffer takes the desktop format and presents with interval 0x80000000
        // rather than 0.
        SetGraphicMode(64, 48, c.depth, c.mode, 0);
        const gfx::PresentParameters& p = gEngine.graphics.presentParameters;
        EXPECT_EQ(p.backBufferFormat, c.format);
        EXPECT_EQ(p.presentationInterval, c.interval);
        EXPECT_EQ(p.windowed, c.mode == 2 ? 1 : 0);
        EXPECT_EQ(gEngine.frame.windowed, c.mode == 2 ? 1 : 0);
        EXPECT_EQ(p.backBufferWidth, 64u);
        EXPECT_EQ(p.autoDepthStencilFormat, gfx::kFormatD16);
        EXPECT_EQ(GetScreenDepth(), c.screenDepth);
        // The back buffer is read from the device itself to confirm the device was created with
        // the format it was given; GetBackBuffer returns a reference that is released after
        // GetDesc.
        gfx::Surface* back = nullptr;
        ASSERT_TRUE(gfx::Succeeded(gEngine.graphics.device->GetBackBuffer(0, 0, 0, &back)));
        gfx::SurfaceDesc desc{};
        back->GetDesc(&desc);
        back->Release();
        EXPECT_EQ(desc.format, c.format);
    }
}

TEST_F(GraphicModeTest, StartUpRunsEveryStepInOrder) {
    gSteps.clear();
    test::SetStartupObserver(RecordStep);
    // Saved so that the single UpdateFrame at the end of start-up can be checked as exactly one
    // more frame.
    const uint32_t framesBefore = gEngine.frame.frameCounter;
    SetGraphicMode(64, 48, 32, 2, 0);
    // Shutdown runs before start-up even on the first call, so the first mode goes through the
    // full freeing sequence.
    const std::vector<std::string> shutdown = {
        "FreeAllVideos", "FreeDisplayModeList",  "FreeEntityList", "FreeFontList",  "FreeBankList",  "FreeFileTable",
        "FreeImageList", "FreeStateMachineList", "FreeSoundList",  "ShutdownInput", "ReleaseDevice", "CloseDebugLog"};
    const std::vector<std::string> startUp = {
        "CreateDirect3D",  "BuildDisplayModeList", "CreateDevice",     "CreateFontList",
        "CreateBankList",  "CreateFileTable",      "CreateImageList",  "CreateStateMachineList",
        "CreateSoundList", "SetRenderTarget",      "SetMousePosition", "SetupInput",
        "ResetTimer",      "UpdateFrame"};
    std::vector<std::string> expected = shutdown;  // nothing to release yet: no scene reset
    expected.insert(expected.end(), startUp.begin(), startUp.end());
    EXPECT_EQ(gSteps, expected);

    // What the steps left behind: one frame update, mouse at the centre, scene closed by
    // the 2D set-up, the target cleared to black.
    EXPECT_EQ(gEngine.frame.frameCounter, framesBefore + 1);
    // The mouse is placed at the centre of the 64x48 mode: 64 / 2 = 32 and 48 / 2 = 24.
    EXPECT_EQ(gEngine.input.cursorX, 32);
    EXPECT_EQ(gEngine.input.cursorY, 24);
    EXPECT_EQ(gEngine.graphics.inScene, 0);
    kxtest::Picture screen = kxtest::BackBufferPicture(0, 0, 64, 48);
    ASSERT_EQ(screen.pixels.size(), 64u * 48u);
    // A single distinct value across all 3072 pixels, with RGB 0, means the whole target was
    // cleared to black; alpha is masked off.
    EXPECT_EQ(std::set<uint32_t>(screen.pixels.begin(), screen.pixels.end()).size(), 1u);
    EXPECT_EQ(screen.at(5, 5) & 0xFFFFFF, 0u);
    EXPECT_FALSE(GetVideoCardName() == "");
    EXPECT_GT(GetInitialTextureMemory(), 0u);

    // A second mode first shuts the first one down, the 3D scene included.
    gSteps.clear();
    SetGraphicMode(32, 32, 32, 2, 0);
    ASSERT_GE(gSteps.size(), 2u);
    // ResetScene3D appears only when a previous mode exists, which is why the first call's list
    // lacks it.
    EXPECT_EQ(gSteps[0], "ResetScene3D");
    EXPECT_EQ(std::vector<std::string>(gSteps.begin() + 1, gSteps.begin() + 1 + shutdown.size()), shutdown);
}

// The state cache follows the device: a second mode's fresh device gets the 2D states too.
TEST_F(GraphicModeTest, SecondModeGetsThe2DStatesOnItsNewDevice) {
    SetGraphicMode(64, 48, 32, 2, 0);
    // The second call creates a new device, so reading its states shows they were set on that
    // device and not left over from the first.
    SetGraphicMode(32, 32, 32, 2, 0);
    gfx::Device* device = gEngine.graphics.device;
    uint32_t blend = 0, src = 0, dst = 0, address = 0;
    device->GetRenderState(gfx::kRsAlphaBlendEnable, &blend);
    device->GetRenderState(gfx::kRsSrcBlend, &src);
    device->GetRenderState(gfx::kRsDestBlend, &dst);
    device->GetSamplerState(1, gfx::kSampAddressV, &address);
    EXPECT_EQ(blend, 1u);
    EXPECT_EQ(src, gfx::kBlendSrcAlpha);
    EXPECT_EQ(dst, gfx::kBlendInvSrcAlpha);
    EXPECT_EQ(address, gfx::kAddressClamp);
    EXPECT_EQ(GetScreenWidth(), 32u);
}

TEST_F(GraphicModeTest, ScreenSizeFollowsTheViewport) {
    SetGraphicMode(64, 48, 32, 2, 0);
    EXPECT_EQ(GetScreenWidth(), 64u);
    EXPECT_EQ(GetScreenHeight(), 48u);
    // After the viewport is set, the screen size queries report the viewport's 40x20 rather than
    // the mode's 64x48.
    SetViewport(8, 4, 40, 20);
    EXPECT_EQ(GetScreenWidth(), 40u);
    EXPECT_EQ(GetScreenHeight(), 20u);
    gfx::Viewport onDevice{};
    gEngine.graphics.device->GetViewport(&onDevice);
    EXPECT_EQ(std::tie(onDevice.x, onDevice.y, onDevice.width, onDevice.height), std::make_tuple(8u, 4u, 40u, 20u));
    EXPECT_EQ(onDevice.maxZ, 1.0f);
}

TEST_F(GraphicModeTest, ShutdownReleasesEverythingAndCanRunTwice) {
    SetGraphicMode(64, 48, 32, 2, 0);
    ShutdownEngine();
    // A second shutdown with nothing left to release must also pass.
    ShutdownEngine();
    EXPECT_EQ(gEngine.graphics.device, nullptr);
    EXPECT_EQ(gEngine.graphics.direct3D, nullptr);
    EXPECT_EQ(GetDisplayModeCount(), 0u);
    EXPECT_EQ(GetAvailableTextureMemory(), 0u);
    // With no device left, EndFrame returns 0.
    EXPECT_EQ(EndFrame(), 0);
}

// Reads the transform by id from the current device; it needs a mode to have been set first.
gfx::Matrix DeviceTransform(uint32_t id) {
    gfx::Matrix m{};
    gEngine.graphics.device->GetTransform(id, &m);
    return m;
}

// The 2D set-up's orthographic projection and the 3D set-up's perspective, against
// values worked out by hand for a 64x48 mode.
TEST_F(GraphicModeTest, TwoAndThreeDimensionalStartStates) {
    SetGraphicMode(64, 48, 32, 2, 0);
    gfx::Matrix ortho = DeviceTransform(gfx::kTransformProjection);
    EXPECT_FLOAT_EQ(ortho.m[0][0], 2.0f / 64.0f);
    EXPECT_FLOAT_EQ(ortho.m[1][1], 2.0f / 48.0f);
    // 1 / 99 and -1 / 99 match an orthographic depth range from 1 to 100: 1 / (100 - 1) and -1 /
    // (100 - 1).
    EXPECT_FLOAT_EQ(ortho.m[2][2], 1.0f / 99.0f);
    EXPECT_FLOAT_EQ(ortho.m[3][2], -1.0f / 99.0f);
    EXPECT_FLOAT_EQ(ortho.m[3][3], 1.0f);
    gfx::Matrix view = DeviceTransform(gfx::kTransformView);  // looking down +z: identity
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(view.m[r][c], r == c ? 1.0f : 0.0f);
    }

    SetGraphicMode3D(64, 48, 32, 2, 0);
    gfx::Matrix perspective = DeviceTransform(gfx::kTransformProjection);
    const float yScale = 2.4142137f;  // cot(pi / 8)
    EXPECT_NEAR(perspective.m[1][1], yScale, 1e-5);
    // m[0][0] is yScale divided by the aspect 64 / 48, about 1.8107.
    EXPECT_NEAR(perspective.m[0][0], yScale * 48.0f / 64.0f, 1e-5);
    // 1000 / 999 and -1000 / 999 match a perspective depth range from 1 to 1000: far / (far -
    // near) and -near * far / (far - near).
    EXPECT_FLOAT_EQ(perspective.m[2][2], 1000.0f / 999.0f);
    EXPECT_FLOAT_EQ(perspective.m[2][3], 1.0f);
    EXPECT_FLOAT_EQ(perspective.m[3][2], -1000.0f / 999.0f);
    EXPECT_FLOAT_EQ(perspective.m[3][3], 0.0f);

    gfx::Device* device = gEngine.graphics.device;
    auto render = [&](uint32_t state) {
        uint32_t v = 0;
        device->GetRenderState(state, &v);
        return v;
    };
    uint32_t stage1ColourOp = 0, mip = 0, addressU = 0;
    device->GetTextureStageState(1, gfx::kTssColorOp, &stage1ColourOp);
    device->GetSamplerState(1, gfx::kSampMipFilter, &mip);
    device->GetSamplerState(0, gfx::kSampAddressU, &addressU);
    // The 3D set-up leaves depth test and lighting on, a grey ambient, stage 1 colour disabled,
    // linear mip filtering on sampler 1 and wrap addressing on sampler 0.
    EXPECT_EQ(render(gfx::kRsZEnable), 1u);
    EXPECT_EQ(render(gfx::kRsLighting), 1u);
    EXPECT_EQ(render(gfx::kRsAmbient), 0xFF808080u);
    EXPECT_EQ(stage1ColourOp, gfx::kTopDisable);
    EXPECT_EQ(mip, gfx::kFilterLinear);
    EXPECT_EQ(addressU, gfx::kAddressWrap);
    EXPECT_EQ(gEngine.graphics.inScene, 0);
}

TEST_F(GraphicModeTest, RasterQueries) {
    EXPECT_EQ(GetScanLine(), 0u);  // no device yet
    WaitVerticalBlank(3);          // returns at once without a device
    SetGraphicMode(64, 48, 32, 2, 0);
    // The scan line stays below the back buffer's 48 rows.
    EXPECT_LT(GetScanLine(), 48u);
    WaitVerticalBlank(2);  // two blanking intervals of the device's 60 Hz raster
}

// AddDisplayMode merges entries that share width, height and bit count. In this trace, 800x600 at
// 32 bits rises from 60 to 75 and keeps A8R8G8B8, and 1024x768 stays at 60 because 50 is lower.
// The 16-bit 800x600 modes form a third entry whose refresh stays at 85 because 70 is lower.
TEST(DisplayModeListTest, MergesModesOfTheSameSizeAndBitDepth) {
    std::vector<gfx::DisplayMode> list;
    const gfx::DisplayMode adapterOrder[] = {
        {800, 600, 60, gfx::kFormatA8R8G8B8},  {1024, 768, 60, gfx::kFormatA8R8G8B8},
        {800, 600, 75, gfx::kFormatX8R8G8B8},  // same bits: refresh raised, format kept
        {800, 600, 85, gfx::kFormatX1R5G5B5},  // 16 bits: a new entry
        {800, 600, 70, gfx::kFormatR5G6B5},    // lower refresh: the entry stays at 85
        {1024, 768, 50, gfx::kFormatX8R8G8B8},
    };
    for (const gfx::DisplayMode& mode : adapterOrder) AddDisplayMode(list, mode);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(std::tie(list[0].width, list[0].refreshRate, list[0].format),
              std::make_tuple(800u, 75u, gfx::kFormatA8R8G8B8));
    EXPECT_EQ(std::tie(list[1].width, list[1].refreshRate), std::make_tuple(1024u, 60u));
    EXPECT_EQ(std::tie(list[2].refreshRate, list[2].format), std::make_tuple(85u, gfx::kFormatX1R5G5B5));
}

TEST(DisplayModeListTest, QueriesOnAList) {
    GraphicsState& g = gEngine.graphics;
    // The list and its count are set directly, so the queries run without an adapter.
    g.displayModes = {{640, 480, 60, gfx::kFormatX8R8G8B8},
                      {320, 240, 60, gfx::kFormatA4R4G4B4},
                      {400, 300, 60, gfx::kFormatX1R5G5B5},
                      {512, 384, 60, gfx::kFormatA1R5G5B5},
                      {800, 600, 72, gfx::kFormatR5G6B5}};
    g.displayModeCount = 5;
    EXPECT_EQ(GetDisplayModeWidth(4), 800u);
    EXPECT_EQ(GetDisplayModeRefreshRate(4), 72u);
    // An index equal to or past the count returns 0 instead of reading outside the list.
    EXPECT_EQ(GetDisplayModeWidth(5), 0u);  // index equal to the count
    EXPECT_EQ(GetDisplayModeHeight(5), 0u);
    EXPECT_EQ(GetDisplayModeDepth(0), 32u);
    EXPECT_EQ(GetDisplayModeDepth(1), 0u);  // A4R4G4B4 is no display depth
    EXPECT_EQ(GetDisplayModeDepth(4), 16u);
    struct Case {
        uint32_t w, h, depth;
        int32_t available;
    };
    // At 16 bits, X1R5G5B5, A1R5G5B5 and R5G6B5 count as available but A4R4G4B4 does not; 24 bits
    // matches nothing, and 640x480 exists only at 32.
    for (const Case& c : {Case{640, 480, 32, 1}, Case{640, 480, 16, 0}, Case{320, 240, 16, 0}, Case{400, 300, 16, 1},
                          Case{512, 384, 16, 1}, Case{800, 600, 16, 1}, Case{800, 600, 32, 0}, Case{800, 600, 24, 0},
                          Case{801, 600, 16, 0}}) {
        EXPECT_EQ(IsDisplayModeAvailable(c.w, c.h, c.depth), c.available) << c.w << "x" << c.h << " " << c.depth;
    }
    // After the list is freed, every query answers 0.
    FreeDisplayModeList();
    EXPECT_EQ(GetDisplayModeWidth(0), 0u);
}

TEST_F(GraphicModeTest, AdapterModeListHasEachTripleOnce) {
    SetGraphicMode(64, 48, 32, 2, 0);
    std::set<std::tuple<uint32_t, uint32_t, uint32_t>> seen;
    for (uint32_t i = 0; i < GetDisplayModeCount(); ++i) {
        auto triple = std::make_tuple(GetDisplayModeWidth(i), GetDisplayModeHeight(i),
                                      FormatBits(gEngine.graphics.displayModes[i].format));
        // Each (width, height, bits) triple from the adapter appears only once, and the reported
        // count equals the stored list's size.
        EXPECT_TRUE(seen.insert(triple).second) << "mode " << i << " listed twice";
    }
    EXPECT_EQ(GetDisplayModeCount(), gEngine.graphics.displayModes.size());
}

}  // namespace
