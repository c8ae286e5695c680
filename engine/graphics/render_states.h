#pragma once
#include <cstdint>

// Device states go through these setters only, so the shadow copy in gGraphics.states
// always says what the device holds. Cached setters skip a value that is already there;
// forced setters always reach the device (used to put everything back after a reset).
void SetRenderStateCached(uint32_t state, int32_t value);
void SetRenderStateForced(uint32_t state, int32_t value);
void SetTextureStageStateCached(uint32_t stage, uint32_t state, int32_t value);
void SetTextureStageStateForced(uint32_t stage, uint32_t state, int32_t value);
// Samplers 0 and 1 always get the same value.
void SetSamplerStateCached(uint32_t state, int32_t value);
void SetSamplerStateForced(uint32_t state, int32_t value);

// After a device reset, in this order: samplers, texture stages, render states.
void ReapplySamplerStates();
void ReapplyTextureStageStates();
void ReapplyRenderStates();

// The 3D module's start values, through the cached setters.
void SetDefaultRenderStates();
void SetDefaultTextureStageStates();
void SetDefaultSamplerStates();

void SetDepthWrite(uint8_t flag);
void SetBlendFactors(int32_t source, int32_t destination);
// 0 point, 1 bilinear, 2 bilinear with linear mip filtering; other modes change no state.
void SetTextureFilter(int32_t mode);
