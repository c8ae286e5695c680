/*
 * Tests the render-state cache, which keeps a shadow copy of render, texture-stage and sampler
 * states in gEngine.graphics.states and writes to the device only when needed. The fixture opens a
 * 64x48 engine and reads every value straight back from the device, so each test can compare the
 * shadow with what the device really holds. ScrambleDevice writes to the device without going
 * through the cache. That makes a skipped set, a reapply or a device reset show up as a match or a
 * mismatch. The tests cover start-up, cached versus forced sets, filter modes, depth write, blend
 * factors, reapplying, the defaults and recovery after a lost device.
 */
#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/frame/engine_state.h"
#include "engine/frame/frame_update.h"
#include "engine/frame/window.h"
#include "engine/graphics/device_setup.h"
#include "engine/graphics/render_states.h"
#include "engine/graphics/scene.h"
#include "platform/gfx/device.h"
#include "platform/os/test_seam.h"
#include "tests/support/engine_fixture.h"

namespace {

class RenderStateCacheTest : public kxtest::EngineFixture {
protected:
    // The engine is opened before every test body, so device is set for all helpers, which
    // dereference it without checking.
    void SetUp() override {
        Open({.width = 64, .height = 48});
        device = gEngine.graphics.device;
    }

    // The unsigned device value is cast to int32_t so it compares directly with the shadow's
    // int32_t entries; a value such as 0xFF808080 becomes the same negative number on both sides.
    int32_t DeviceRender(uint32_t state) const {
        // If the device call does not write v, the helper answers 0.
        uint32_t v = 0;
        device->GetRenderState(state, &v);
        return static_cast<int32_t>(v);
    }
    int32_t DeviceStage(uint32_t stage, uint32_t state) const {
        uint32_t v = 0;
        device->GetTextureStageState(stage, state, &v);
        return static_cast<int32_t>(v);
    }
    int32_t DeviceSampler(uint32_t sampler, uint32_t state) const {
        uint32_t v = 0;
        device->GetSamplerState(sampler, state, &v);
        return static_cast<int32_t>(v);
    }

    // Every cached state whose device value differs from the shadow (both samplers).
    std::vector<std::string> ShadowMismatches() const {
        std::vector<std::string> out;
        const RenderStateCache& s = gEngine.graphics.states;
        // Render states are compared from index 0 up to kCachedRenderStates. The texture-stage and
        // sampler loops below start at 1, so index 0 of those tables is never compared.
        for (uint32_t st = 0; st < kCachedRenderStates; ++st) {
            if (DeviceRender(st) != s.render[st]) out.push_back("render " + std::to_string(st));
        }
        // Only stages 0 and 1 are checked, each against its own row of the shadow.
        for (uint32_t stage = 0; stage < 2; ++stage) {
            for (uint32_t st = 1; st < kCachedTextureStageStates; ++st) {
                if (DeviceStage(stage, st) != s.stage[stage][st]) {
                    out.push_back("stage " + std::to_string(stage) + "/" + std::to_string(st));
                }
            }
        }
        // The shadow has one sampler table with no sampler index, so each entry must match on both
        // samplers 0 and 1 and is compared twice.
        for (uint32_t sampler = 0; sampler < 2; ++sampler) {
            for (uint32_t st = 1; st < kCachedSamplerStates; ++st) {
                if (DeviceSampler(sampler, st) != s.sampler[st]) {
                    out.push_back("sampler " + std::to_string(sampler) + "/" + std::to_string(st));
                }
            }
        }
        // An empty vector means full agreement. The tests compare against an empty vector, so on
        // failure gtest prints the names of the mismatched states.
        return out;
    }

    // Puts values into the device behind the cache's back, in all three sets.
    void ScrambleDevice() {
        // The value 77 goes straight into chosen entries of all three sets while the shadow is
        // left alone. ShadowMismatches then reports any entry where 77 differs from the shadow,
        // until the shadow values are written back.
        for (uint32_t st : {7u, 19u, 20u, 27u, 137u, 168u, 209u}) device->SetRenderState(st, 77);
        for (uint32_t stage = 0; stage < 2; ++stage) {
            for (uint32_t st : {1u, 2u, 11u, 24u, 32u}) device->SetTextureStageState(stage, st, 77);
        }
        for (uint32_t sampler = 0; sampler < 2; ++sampler) {
            for (uint32_t st : {1u, 5u, 6u, 13u}) device->SetSamplerState(sampler, st, 77);
        }
    }

    // Copied from gEngine.graphics.device in SetUp; the fixture never releases it.
    gfx::Device* device = nullptr;
};

// Shadow and device agree from the first frame on: the initial contents are the device's
// own start values and Setup2DMode went through the cache.
TEST_F(RenderStateCacheTest, ShadowMatchesDeviceAfterStartUp) {
    EXPECT_EQ(ShadowMismatches(), std::vector<std::string>{});
    // Read from the shadow rather than the device: alpha blending on, source alpha over inverse
    // source alpha, and clamped addressing. The line above has already checked that the device
    // agrees.
    EXPECT_EQ(gEngine.graphics.states.render[gfx::kRsAlphaBlendEnable], 1);
    EXPECT_EQ(gEngine.graphics.states.render[gfx::kRsSrcBlend], int32_t(gfx::kBlendSrcAlpha));
    EXPECT_EQ(gEngine.graphics.states.render[gfx::kRsDestBlend], int32_t(gfx::kBlendInvSrcAlpha));
    EXPECT_EQ(gEngine.graphics.states.sampler[gfx::kSampAddressU], int32_t(gfx::kAddressClamp));
}

// A cached set of the value the shadow already holds never reaches the device; a forced
// set always does. The device was changed behind the cache to make the skip visible.
TEST_F(RenderStateCacheTest, CachedSetsSkipValuesTheShadowHolds) {
    // Each case bundles three ways of writing one state (cached, forced, and directly on the
    // device) with a reader that returns the device value, one value per sampler in the sampler
    // case.
    struct Case {
        const char* name;
        std::function<void(int32_t)> cached, forced;
        std::function<void(int32_t)> behindTheCache;
        std::function<std::vector<int32_t>()> onDevice;
    };
    const std::vector<Case> cases = {
        {"render", [](int32_t v) { SetRenderStateCached(gfx::kRsFogEnable, v); },
         [](int32_t v) { SetRenderStateForced(gfx::kRsFogEnable, v); },
         [&](int32_t v) { device->SetRenderState(gfx::kRsFogEnable, v); },
         [&] { return std::vector<int32_t>{DeviceRender(gfx::kRsFogEnable)}; }},
        {"stage", [](int32_t v) { SetTextureStageStateCached(1, gfx::kTssResultArg, v); },
         [](int32_t v) { SetTextureStageStateForced(1, gfx::kTssResultArg, v); },
         [&](int32_t v) { device->SetTextureStageState(1, gfx::kTssResultArg, v); },
         [&] { return std::vector<int32_t>{DeviceStage(1, gfx::kTssResultArg)}; }},
        {"sampler", [](int32_t v) { SetSamplerStateCached(gfx::kSampMaxMipLevel, v); },
         [](int32_t v) { SetSamplerStateForced(gfx::kSampMaxMipLevel, v); },
         [&](int32_t v) {
             // Both samplers are written, because one shadow entry stands for both and the reader
             // checks both.
             device->SetSamplerState(0, gfx::kSampMaxMipLevel, v);
             device->SetSamplerState(1, gfx::kSampMaxMipLevel, v);
         },
         [&] {
             return std::vector<int32_t>{DeviceSampler(0, gfx::kSampMaxMipLevel),
                                         DeviceSampler(1, gfx::kSampMaxMipLevel)};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.cached(5);  // a new value reaches the device (both samplers)
        for (int32_t v : c.onDevice()) EXPECT_EQ(v, 5);
        // Writing 9 past the cache leaves the shadow at 5, so device and shadow now disagree on
        // purpose.
        c.behindTheCache(9);
        c.cached(5);  // the shadow already says 5: skipped
        // The device still holds 9, which shows that the cached set of an unchanged value made no
        // device call.
        for (int32_t v : c.onDevice()) EXPECT_EQ(v, 9);
        // A forced set writes whatever the shadow says, so the device returns to 5.
        c.forced(5);
        for (int32_t v : c.onDevice()) EXPECT_EQ(v, 5);
    }
}

TEST_F(RenderStateCacheTest, TextureFilterModesAndRepeatedMode) {
    struct Case {
        int32_t mode;
        int32_t minMag, mip;
    };
    // Mode 1 gives min/mag 2 and mip 0, mode 2 gives 2, 2 and 2, and mode 0 gives 1, 1 and 0, on
    // both samplers.
    for (const Case& c : {Case{1, 2, 0}, Case{2, 2, 2}, Case{0, 1, 0}}) {
        SetTextureFilter(c.mode);
        for (uint32_t sampler = 0; sampler < 2; ++sampler) {
            EXPECT_EQ(DeviceSampler(sampler, gfx::kSampMinFilter), c.minMag) << c.mode;
            EXPECT_EQ(DeviceSampler(sampler, gfx::kSampMagFilter), c.minMag) << c.mode;
            EXPECT_EQ(DeviceSampler(sampler, gfx::kSampMipFilter), c.mip) << c.mode;
        }
    }

    SetTextureFilter(1);
    // Point filtering is written to sampler 0 behind the cache. The following SetTextureFilter(1)
    // leaves it there, so a repeat of the current mode does no work at all.
    device->SetSamplerState(0, gfx::kSampMinFilter, gfx::kFilterPoint);
    SetTextureFilter(1);  // same mode: nothing is set again
    EXPECT_EQ(DeviceSampler(0, gfx::kSampMinFilter), int32_t(gfx::kFilterPoint));

    // An unknown mode is remembered but changes no state.
    SetTextureFilter(7);
    EXPECT_EQ(gEngine.graphics.textureFilter, 7);
    // The mag filter keeps the value that mode 1 set, linear, because mode 7 changes nothing in
    // the shadow.
    EXPECT_EQ(gEngine.graphics.states.sampler[gfx::kSampMagFilter], int32_t(gfx::kFilterLinear));
}

TEST_F(RenderStateCacheTest, DepthWriteAndBlendFactors) {
    SetDepthWrite(0);
    EXPECT_EQ(DeviceRender(gfx::kRsZWriteEnable), 0);
    // Any nonzero argument is stored as 1: here 200 reaches the device as 1.
    SetDepthWrite(200);
    EXPECT_EQ(DeviceRender(gfx::kRsZWriteEnable), 1);
    // One call sets both factors, and each reaches the device exactly as given.
    SetBlendFactors(gfx::kBlendOne, gfx::kBlendZero);
    EXPECT_EQ(DeviceRender(gfx::kRsSrcBlend), int32_t(gfx::kBlendOne));
    EXPECT_EQ(DeviceRender(gfx::kRsDestBlend), int32_t(gfx::kBlendZero));
}

TEST_F(RenderStateCacheTest, ReapplyPutsEveryShadowValueBack) {
    ScrambleDevice();
    // Asserting that a mismatch exists first keeps the test from passing trivially.
    ASSERT_NE(ShadowMismatches(), std::vector<std::string>{});
    // The reapply calls must write every shadow value even where the shadow believes the device
    // already holds it; a cached set would skip those and leave the scrambled values in place.
    ReapplySamplerStates();
    ReapplyTextureStageStates();
    ReapplyRenderStates();
    EXPECT_EQ(ShadowMismatches(), std::vector<std::string>{});
}

// The whole path a player takes: minimise (the device is lost), restore; the frame update
// resets the device and every shadow value is on the device again.
TEST_F(RenderStateCacheTest, DeviceResetAfterMinimiseRestoresEveryState) {
    // Non-default values set through the cache give the reset something specific to restore.
    // EndFrame closes the scene before the minimise.
    SetTextureFilter(2);
    SetBlendFactors(gfx::kBlendOne, gfx::kBlendOne);
    SetTextureStageStateCached(1, gfx::kTssColorOp, gfx::kTopSelectArg2);
    EndFrame();

    // Minimise and Restore are both scripted for the next frame number, so the first UpdateFrame
    // sees both events.
    const uint64_t next = os::FrameNumber() + 1;
    os::test::SetScript({{next, os::test::EventKind::Minimise, 0, 0}, {next, os::test::EventKind::Restore, 0, 0}});
    // Marking the device lost and scrambling it makes the device look as if its state was gone.
    gfx::test::SetDeviceLost(device, true);
    ScrambleDevice();
    EXPECT_EQ(UpdateFrame(), 0);  // back from the minimise, but the device is still lost
    // needsRestore stays set while the device is still lost, so the next UpdateFrame tries the
    // restore again.
    EXPECT_EQ(gEngine.frame.needsRestore, 1);
    gfx::test::SetDeviceLost(device, false);
    EXPECT_EQ(UpdateFrame(), 1);  // reset, restored, states re-applied
    ASSERT_EQ(gEngine.frame.needsRestore, 0);
    EXPECT_EQ(ShadowMismatches(), std::vector<std::string>{});
    // Checks the actual values set before the minimise, not only agreement: src blend One, and
    // filter mode 2's linear mip filter on sampler 1.
    EXPECT_EQ(DeviceRender(gfx::kRsSrcBlend), int32_t(gfx::kBlendOne));
    EXPECT_EQ(DeviceSampler(1, gfx::kSampMipFilter), int32_t(gfx::kFilterLinear));
}

TEST_F(RenderStateCacheTest, DefaultSetsKeepShadowAndDeviceTogether) {
    // The three default setters also go through the shadow, so afterwards the shadow matches the
    // device. The checks confirm some of the defaults, including wrap addressing in place of the
    // clamp that start-up left.
    SetDefaultRenderStates();
    SetDefaultTextureStageStates();
    SetDefaultSamplerStates();
    EXPECT_EQ(ShadowMismatches(), std::vector<std::string>{});
    EXPECT_EQ(DeviceRender(gfx::kRsAmbient), int32_t(0xFF808080u));
    EXPECT_EQ(DeviceStage(1, gfx::kTssColorArg2), int32_t(gfx::kTaCurrent));
    EXPECT_EQ(DeviceStage(1, gfx::kTssTexCoordIndex), 1);
    EXPECT_EQ(DeviceSampler(1, gfx::kSampAddressU), int32_t(gfx::kAddressWrap));
}

}  // namespace
