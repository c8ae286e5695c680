// The device's states: defaults, render, texture-stage and sampler states, transforms,
// textures and the vertex format.

#include <cstring>

#include "platform/gfx/device_impl.h"

namespace gfx {

// ---- defaults ----

void Device::Impl::SetDefaultStates() {
    // Zeroing first leaves every render state missing from kDefaultRenderStates at 0. The
    // depth-enable entry is then overridden to follow whether an automatic depth buffer was asked
    // for.
    std::memset(rs, 0, sizeof rs);
    for (const RenderStateValue& e : kDefaultRenderStates) rs[e.state] = e.value;
    // Depth testing is on by default only when there is a depth buffer.
    rs[kRsZEnable] = pp.enableAutoDepthStencil ? 1 : 0;
    std::memset(tss, 0, sizeof tss);
    // Stage 0 modulates the texture with the current colour and takes its alpha from the texture.
    // Every later stage is disabled, so by default only stage 0 counts when a draw is prepared.
    // Each stage reads the texture-coordinate set of its own index.
    for (uint32_t s = 0; s < kTextureStageCount; ++s) {
        tss[s][kTssColorOp] = s == 0 ? kTopModulate : kTopDisable;
        tss[s][kTssColorArg1] = kTaTexture;
        tss[s][kTssColorArg2] = kTaCurrent;
        tss[s][kTssAlphaOp] = s == 0 ? kTopSelectArg1 : kTopDisable;
        tss[s][kTssAlphaArg1] = kTaTexture;
        tss[s][kTssAlphaArg2] = kTaCurrent;
        tss[s][kTssTexCoordIndex] = s;
        tss[s][kTssColorArg0] = kTaCurrent;
        tss[s][kTssAlphaArg0] = kTaCurrent;
        tss[s][kTssResultArg] = kTaCurrent;
    }
    std::memset(ss, 0, sizeof ss);
    // Every sampler wraps in U, V and W and uses point filtering for both magnification and
    // minification.
    for (uint32_t s = 0; s < kSamplerCount; ++s) {
        ss[s][kSampAddressU] = kAddressWrap;
        ss[s][kSampAddressV] = kAddressWrap;
        ss[s][kSampAddressW] = kAddressWrap;
        ss[s][kSampMagFilter] = kFilterPoint;
        ss[s][kSampMinFilter] = kFilterPoint;
        ss[s][kSampMaxAnisotropy] = 1;
    }
    // All 512 transforms start as the identity matrix.
    for (Matrix& m : transforms) {
        std::memset(&m, 0, sizeof m);
        for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    }
    for (Texture*& t : textures) {
        // Each bound texture is unpinned as its stage is cleared, so its pin count stays balanced
        // with the pins SetTexture made.
        UnpinTexture(t);
        t = nullptr;
    }
    fvf = 0;
    UnbindBuffers();
    // The light list is emptied, and SetLight or LightEnable create slots again on demand.
    lights.clear();
    material = Material{};
}

void Device::Impl::UnbindBuffers() {
    for (StreamSource& st : streams) {
        SafeRelease(st.buffer);
        // Resetting the whole record also zeroes offset and stride after the reference is dropped.
        st = StreamSource{};
    }
    SafeRelease(indices);
    SafeRelease(declaration);
}
// ---- states ----

Result Device::SetRenderState(uint32_t state, uint32_t value) {
    // Only the index is checked; any value is stored as given.
    if (state >= kRenderStateCount) return kErrInvalidCall;
    impl_->rs[state] = value;
    return kOk;
}

Result Device::GetRenderState(uint32_t state, uint32_t* value) const {
    if (state >= kRenderStateCount || !value) return kErrInvalidCall;
    *value = impl_->rs[state];
    return kOk;
}

Result Device::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
    if (stage >= kTextureStageCount || state >= kTextureStageStateCount) return kErrInvalidCall;
    impl_->tss[stage][state] = value;
    return kOk;
}

Result Device::GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) const {
    if (stage >= kTextureStageCount || state >= kTextureStageStateCount || !value) return kErrInvalidCall;
    *value = impl_->tss[stage][state];
    return kOk;
}

Result Device::SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) {
    if (sampler >= kSamplerCount || state >= kSamplerStateCount) return kErrInvalidCall;
    impl_->ss[sampler][state] = value;
    return kOk;
}

Result Device::GetSamplerState(uint32_t sampler, uint32_t state, uint32_t* value) const {
    if (sampler >= kSamplerCount || state >= kSamplerStateCount || !value) return kErrInvalidCall;
    *value = impl_->ss[sampler][state];
    return kOk;
}

Result Device::SetTransform(uint32_t id, const Matrix* matrix) {
    if (id >= 512 || !matrix) return kErrInvalidCall;
    impl_->transforms[id] = *matrix;
    return kOk;
}

Result Device::GetTransform(uint32_t id, Matrix* matrix) const {
    if (id >= 512 || !matrix) return kErrInvalidCall;
    *matrix = impl_->transforms[id];
    return kOk;
}

Result Device::SetTexture(uint32_t stage, Texture* texture) {
    if (stage >= kTextureStageCount) return kErrInvalidCall;
    // A released texture is bound as null, so this call never pins a released texture. Binding the
    // texture already on the stage returns early and leaves the pin counts unchanged.
    if (texture && texture->IsReleased()) texture = nullptr;
    if (impl_->textures[stage] == texture) return kOk;
    PinTexture(texture);
    UnpinTexture(impl_->textures[stage]);
    impl_->textures[stage] = texture;
    return kOk;
}

Result Device::GetTexture(uint32_t stage, Texture** texture) {
    if (stage >= kTextureStageCount || !texture) return kErrInvalidCall;
    Texture* t = impl_->textures[stage];
    *texture = (t && !t->IsReleased()) ? t : nullptr;
    if (*texture) (*texture)->AddRef();
    return kOk;
}

Result Device::SetFVF(uint32_t fvf) {
    // An FVF and a declaration exclude each other, so setting an FVF (even 0) drops the
    // declaration.
    impl_->fvf = fvf;
    SafeRelease(impl_->declaration);
    return kOk;
}

Result Device::GetFVF(uint32_t* fvf) const {
    if (!fvf) return kErrInvalidCall;
    *fvf = impl_->fvf;
    return kOk;
}
// ---- vertex input ----

Result Device::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) {
    // Only streams 0 and 1 exist; stream 1 carries the tween position and normal. AddRef comes
    // before SafeRelease so rebinding the same buffer keeps it alive. Unbinding also zeroes offset
    // and stride.
    if (stream >= 2) return kErrInvalidCall;
    StreamSource& st = impl_->streams[stream];
    if (buffer) buffer->AddRef();
    SafeRelease(st.buffer);
    st.buffer = buffer;
    st.offset = buffer ? offset : 0;
    st.stride = buffer ? stride : 0;
    return kOk;
}

Result Device::GetStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t* offset, uint32_t* stride) {
    // All three outputs are required; a null buffer comes back with the offset and stride stored
    // beside it.
    if (stream >= 2 || !buffer || !offset || !stride) return kErrInvalidCall;
    const StreamSource& st = impl_->streams[stream];
    *buffer = st.buffer;
    if (*buffer) (*buffer)->AddRef();
    *offset = st.offset;
    *stride = st.stride;
    return kOk;
}

Result Device::SetIndices(IndexBuffer* buffer) {
    if (buffer) buffer->AddRef();
    SafeRelease(impl_->indices);
    impl_->indices = buffer;
    return kOk;
}

Result Device::GetIndices(IndexBuffer** buffer) {
    if (!buffer) return kErrInvalidCall;
    *buffer = impl_->indices;
    if (*buffer) (*buffer)->AddRef();
    return kOk;
}

Result Device::SetVertexDeclaration(VertexDeclaration* declaration) {
    if (declaration) declaration->AddRef();
    SafeRelease(impl_->declaration);
    impl_->declaration = declaration;
    // A declaration clears the FVF. Setting null does not restore the earlier FVF, which stays 0
    // if a declaration had cleared it.
    if (declaration) impl_->fvf = 0;
    return kOk;
}

Result Device::GetVertexDeclaration(VertexDeclaration** declaration) {
    if (!declaration) return kErrInvalidCall;
    *declaration = impl_->declaration;
    if (*declaration) (*declaration)->AddRef();
    return kOk;
}

// ---- lighting ----

namespace {

// Light indices beyond this are refused, so a stray index cannot claim huge memory.
constexpr uint32_t kLightIndexLimit = 1u << 16;

// A white directional light pointing along +z. It fills the gap slots made when a higher index is
// set or enabled first.
Light DefaultLight() {
    Light l;
    l.type = kLightDirectional;
    l.diffuse = ColourValue{1.0f, 1.0f, 1.0f, 0.0f};
    l.direction = Vector3{0.0f, 0.0f, 1.0f};
    return l;
}

}  // namespace

Result Device::SetLight(uint32_t index, const Light* light) {
    // Types outside the numeric range from kLightPoint to kLightDirectional are refused. The list
    // grows with disabled default lights up to the index: SetLight(3) on an empty list makes slots
    // 0 to 2 defaults and stores the light in slot 3. The enabled flag is left as it was.
    if (!light || index >= kLightIndexLimit) return kErrInvalidCall;
    if (light->type < kLightPoint || light->type > kLightDirectional) return kErrInvalidCall;
    auto& lights = impl_->lights;
    while (lights.size() <= index) lights.push_back(LightSlot{DefaultLight(), false});
    lights[index].light = *light;
    return kOk;
}

Result Device::GetLight(uint32_t index, Light* light) const {
    // Only existing slots can be read; gap slots report the default light.
    if (!light || index >= impl_->lights.size()) return kErrInvalidCall;
    *light = impl_->lights[index].light;
    return kOk;
}

Result Device::LightEnable(uint32_t index, int32_t enable) {
    // Creates the slot if needed, so enabling a light never set turns on the default light. Any
    // nonzero value enables.
    if (index >= kLightIndexLimit) return kErrInvalidCall;
    auto& lights = impl_->lights;
    while (lights.size() <= index) lights.push_back(LightSlot{DefaultLight(), false});
    lights[index].enabled = enable != 0;
    return kOk;
}

Result Device::GetLightEnable(uint32_t index, int32_t* enable) const {
    if (!enable || index >= impl_->lights.size()) return kErrInvalidCall;
    *enable = impl_->lights[index].enabled ? 1 : 0;
    return kOk;
}

Result Device::SetMaterial(const Material* material) {
    if (!material) return kErrInvalidCall;
    impl_->material = *material;
    return kOk;
}

Result Device::GetMaterial(Material* material) const {
    if (!material) return kErrInvalidCall;
    *material = impl_->material;
    return kOk;
}

}  // namespace gfx
