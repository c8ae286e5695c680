#pragma once
#include <cstdint>

/// @file
/// Device states by their Direct3D 9 numbers. They go through these setters only, so the
/// engine's shadow copy always says what the device holds and can put it back after a
/// device reset. Cached setters skip a value that is already there; forced setters always
/// reach the device.

/// Sets a render state unless it already holds the value.
void SetRenderStateCached(uint32_t state, int32_t value);
/// Sets a render state.
void SetRenderStateForced(uint32_t state, int32_t value);
/// Sets a state of texture stage 0 or 1 unless it already holds the value.
void SetTextureStageStateCached(uint32_t stage, uint32_t state, int32_t value);
/// Sets a state of texture stage 0 or 1.
void SetTextureStageStateForced(uint32_t stage, uint32_t state, int32_t value);
/// Sets a state of samplers 0 and 1 (always the same value) unless it already holds it.
void SetSamplerStateCached(uint32_t state, int32_t value);
/// Sets a state of samplers 0 and 1.
void SetSamplerStateForced(uint32_t state, int32_t value);

/// Puts every sampler state of the shadow copy back on the device (first after a reset).
void ReapplySamplerStates();
/// Puts every texture-stage state of the shadow copy back on the device (second).
void ReapplyTextureStageStates();
/// Puts every render state of the shadow copy back on the device (last).
void ReapplyRenderStates();

/// Sets the render states to the 3D module's start values, through the cached setters.
void SetDefaultRenderStates();
/// Sets the texture-stage states to the 3D module's start values.
void SetDefaultTextureStageStates();
/// Sets the sampler states to the 3D module's start values.
void SetDefaultSamplerStates();

/// Turns writing to the depth buffer on or off.
void SetDepthWrite(uint8_t flag);
/// Sets the source and destination blend factors (Direct3D blend numbers).
void SetBlendFactors(int32_t source, int32_t destination);
/// Texture filtering: 0 point, 1 bilinear, 2 bilinear with linear mip filtering; other
/// modes change no state.
void SetTextureFilter(int32_t mode);
