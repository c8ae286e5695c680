/*
 * Keeps the device's render, texture-stage and sampler states in step with the shadow copy held in
 * gGraphics.states. Forced setters write the device when there is one and then always write the
 * shadow; cached setters first compare with the shadow and return on an equal value. The Reapply
 * functions walk the shadow and force each covered state back onto the device, and the SetDefault
 * functions push start values through the cached setters, so only values that differ from the
 * shadow reach the device. Every setter ignores a state number outside the cache's bounds.
 */
#include "engine/graphics/render_states.h"

#include <initializer_list>

#include "engine/graphics/graphics_state.h"

namespace {

RenderStateCache& Shadow() { return gGraphics.states; }
gfx::Device* Device() { return gGraphics.device; }

bool RenderStateInRange(uint32_t state) { return state < kCachedRenderStates; }
bool StageStateInRange(uint32_t stage, uint32_t state) {
    return stage < kCachedTextureStages && state < kCachedTextureStageStates;
}
bool SamplerStateInRange(uint32_t state) { return state < kCachedSamplerStates; }

// Inclusive ranges of state numbers.
struct Span {
    uint32_t first, last;
};

// Render states that ReapplyRenderStates forces back from the shadow; a state outside these spans
// is never reapplied.
constexpr Span kReappliedRenderStates[] = {
    {7, 9},     {14, 16},   {19, 20},   {22, 29},   {34, 38},   {48, 48},   {52, 60},   {128, 137},
    {139, 143}, {145, 148}, {151, 152}, {154, 163}, {165, 168}, {170, 176}, {178, 195}, {198, 209},
};
// Texture-stage states reapplied for each of the two stages.
constexpr Span kReappliedStageStates[] = {{1, 11}, {22, 24}, {26, 28}, {32, 32}};

// The 3D module's start values; states not listed in a span are 0.
struct Setting {
    uint32_t state;
    int32_t value;
};
constexpr Setting kDefaultRenderStates[] = {
    {7, 1},   {8, 3},    {9, 2},    {14, 1},   {15, 0},   {16, 1},  {19, 5},
    {20, 6},  {22, 3},   {23, 4},   {24, 0},   {25, 8},   {26, 0},  {27, 1},
    {28, 0},  {29, 0},   {34, 0},   {35, 0},   {36, 0},   {37, 1},  {38, 1},
    {48, 0},  {52, 0},   {53, 1},   {54, 1},   {55, 1},   {56, 8},  {57, 0},
    {58, -1}, {59, -1},  {60, -1},  {128, 0},  {129, 0},  {130, 0}, {131, 0},
    {132, 0}, {133, 0},  {134, 0},  {135, 0},  {136, 1},  {137, 1}, {139, static_cast<int32_t>(0xFF808080u)},
    {140, 0}, {141, 1},  {142, 1},  {143, 0},  {145, 1},  {146, 2}, {147, 0},
    {148, 0}, {151, 0},  {152, 0},  {154, 0},  {155, 0},  {156, 0}, {157, 0},
    {158, 0}, {159, 0},  {160, 0},  {161, 1},  {162, -1}, {163, 0}, {165, 0},
    {166, 0}, {167, 0},  {168, 15}, {170, 0},  {171, 1},  {172, 3}, {173, 1},
    {174, 0}, {175, 0},  {176, 0},  {178, 1},  {179, 1},  {180, 0}, {181, 0},
    {182, 1}, {183, 0},  {184, 0},  {185, 0},  {186, 1},  {187, 1}, {188, 1},
    {189, 8}, {190, 15}, {191, 15}, {192, 15}, {193, -1}, {194, 0}, {195, 0},
    {198, 0}, {199, 0},  {200, 0},  {201, 0},  {202, 0},  {203, 0}, {204, 0},
    {205, 0}, {206, 0},  {207, 2},  {208, 1},  {209, 1},
};
// Sampler start values for states 1 to 13, applied through the cached setter, so values already in
// the shadow cost nothing.
constexpr Setting kDefaultSamplerStates[] = {
    {1, 1}, {2, 1}, {3, 1}, {4, 0}, {5, 1}, {6, 1}, {7, 0}, {8, 0}, {9, 0}, {10, 1}, {11, 0}, {12, 0}, {13, 0},
};

}  // namespace

// The shadow is written even with no device, so a later reapply still carries the value to the
// device. The cast keeps the bit pattern, so -1 reaches the device as 0xFFFFFFFF.
void SetRenderStateForced(uint32_t state, int32_t value) {
    if (!RenderStateInRange(state)) return;
    if (gfx::Device* device = Device()) device->SetRenderState(state, static_cast<uint32_t>(value));
    Shadow().render[state] = value;
}

void SetRenderStateCached(uint32_t state, int32_t value) {
    // The range check comes first because the comparison indexes the shadow array.
    if (!RenderStateInRange(state) || Shadow().render[state] == value) return;
    SetRenderStateForced(state, value);
}

void SetTextureStageStateForced(uint32_t stage, uint32_t state, int32_t value) {
    if (!StageStateInRange(stage, state)) return;
    if (gfx::Device* device = Device()) {
        device->SetTextureStageState(stage, state, static_cast<uint32_t>(value));
    }
    Shadow().stage[stage][state] = value;
}

void SetTextureStageStateCached(uint32_t stage, uint32_t state, int32_t value) {
    if (!StageStateInRange(stage, state) || Shadow().stage[stage][state] == value) return;
    SetTextureStageStateForced(stage, state, value);
}

// The shadow holds one sampler set, so both samplers always get the same value.
void SetSamplerStateForced(uint32_t state, int32_t value) {
    if (!SamplerStateInRange(state)) return;
    if (gfx::Device* device = Device()) {
        device->SetSamplerState(0, state, static_cast<uint32_t>(value));
        device->SetSamplerState(1, state, static_cast<uint32_t>(value));
    }
    Shadow().sampler[state] = value;
}

void SetSamplerStateCached(uint32_t state, int32_t value) {
    if (!SamplerStateInRange(state) || Shadow().sampler[state] == value) return;
    SetSamplerStateForced(state, value);
}

void ReapplySamplerStates() {
    // Index 0 is skipped; 13 is the last index below kCachedSamplerStates (14).
    for (uint32_t state = 1; state <= 13; ++state) SetSamplerStateForced(state, Shadow().sampler[state]);
}

// Both stages get the same spans, each value from that stage's own row of the shadow.
void ReapplyTextureStageStates() {
    for (uint32_t stage = 0; stage < kCachedTextureStages; ++stage) {
        for (const Span& span : kReappliedStageStates) {
            for (uint32_t state = span.first; state <= span.last; ++state) {
                SetTextureStageStateForced(stage, state, Shadow().stage[stage][state]);
            }
        }
    }
}

void ReapplyRenderStates() {
    for (const Span& span : kReappliedRenderStates) {
        for (uint32_t state = span.first; state <= span.last; ++state) {
            SetRenderStateForced(state, Shadow().render[state]);
        }
    }
}

// Only entries that differ from the shadow reach the device.
void SetDefaultRenderStates() {
    for (const Setting& s : kDefaultRenderStates) SetRenderStateCached(s.state, s.value);
}

void SetDefaultTextureStageStates() {
    for (uint32_t stage = 0; stage < kCachedTextureStages; ++stage) {
        const int32_t s = static_cast<int32_t>(stage);
        // States 3 and 11 take the stage number, so stage 0 gets 0 and stage 1 gets 1; all other
        // entries are the same for both stages.
        const Setting settings[] = {
            {1, 4},  {2, 2},  {3, s},  {4, 4},  {5, 2},  {6, 1},  {7, 0},  {8, 0},  {9, 0},
            {10, 0}, {11, s}, {22, 0}, {23, 0}, {24, 0}, {26, 1}, {27, 1}, {28, 1}, {32, 0},
        };
        for (const Setting& setting : settings) {
            SetTextureStageStateCached(stage, setting.state, setting.value);
        }
    }
}

void SetDefaultSamplerStates() {
    for (const Setting& s : kDefaultSamplerStates) SetSamplerStateCached(s.state, s.value);
}

// Any nonzero flag counts as on and is stored as 1.
void SetDepthWrite(uint8_t flag) { SetRenderStateCached(gfx::kRsZWriteEnable, flag != 0 ? 1 : 0); }

void SetBlendFactors(int32_t source, int32_t destination) {
    SetRenderStateCached(gfx::kRsDestBlend, destination);
    SetRenderStateCached(gfx::kRsSrcBlend, source);
}

// The mode is recorded before it is checked, so an unknown mode such as 5 is stored while no state
// changes; a following call with the earlier mode then passes the early return and sets the
// filters again.
void SetTextureFilter(int32_t mode) {
    if (mode == gGraphics.textureFilter) return;
    gGraphics.textureFilter = mode;
    int32_t filter = 0, mip = 0;
    switch (mode) {
    case 0:
        filter = gfx::kFilterPoint;
        mip = gfx::kFilterNone;
        break;
    case 1:
        filter = gfx::kFilterLinear;
        mip = gfx::kFilterNone;
        break;
    case 2:
        filter = gfx::kFilterLinear;
        mip = gfx::kFilterLinear;
        break;
    default: return;
    }
    // Minification and magnification always get the same filter; only mode 2 also filters between
    // mip levels.
    SetSamplerStateCached(gfx::kSampMinFilter, filter);
    SetSamplerStateCached(gfx::kSampMagFilter, filter);
    SetSamplerStateCached(gfx::kSampMipFilter, mip);
}
