#pragma once
#include <cstdint>

#include "platform/gfx/states.h"

// Shadow copy of the device's render, texture-stage and sampler states, so that setting a
// state that is already right costs nothing and the whole set can be put back after a
// device reset. Indexed by the device's own state numbers.
constexpr int kCachedRenderStates = 210;
constexpr int kCachedTextureStages = 2;
constexpr int kCachedTextureStageStates = 33;
constexpr int kCachedSamplerStates = 14;

struct RenderStateCache {
    int32_t render[kCachedRenderStates] = {};
    int32_t stage[kCachedTextureStages][kCachedTextureStageStates] = {};
    int32_t sampler[kCachedSamplerStates] = {};  // one set shared by samplers 0 and 1
};

// What the cache holds at process start: the device's own start values for the states
// the engine touches, so the first cached set of a default value is skipped.
constexpr RenderStateCache InitialRenderStateCache() {
    RenderStateCache c;
    for (const gfx::RenderStateValue& e : gfx::kDefaultRenderStates) c.render[e.state] = static_cast<int32_t>(e.value);
    constexpr int32_t kStage0[][2] = {{1, 4}, {2, 2}, {3, 1}, {4, 2}, {5, 2}, {6, 1}, {26, 1}, {27, 1}, {28, 1}};
    for (const auto& e : kStage0) c.stage[0][e[0]] = e[1];
    constexpr int32_t kStage1[][2] = {{1, 1}, {2, 2},  {3, 1},  {4, 1},  {5, 2},
                                      {6, 1}, {11, 1}, {26, 1}, {27, 1}, {28, 1}};
    for (const auto& e : kStage1) c.stage[1][e[0]] = e[1];
    constexpr int32_t kSampler[][2] = {{1, 1}, {2, 1}, {3, 1}, {5, 1}, {6, 1}, {10, 1}};
    for (const auto& e : kSampler) c.sampler[e[0]] = e[1];
    return c;
}
