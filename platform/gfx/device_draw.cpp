// The device's draws: argument checks and the per-draw set-up taken from the states.

#include <algorithm>

#include "platform/gfx/pipeline3d/pipeline3d.h"

namespace gfx {

// ---- drawing ----

namespace {

// Relies on the primitive types being contiguous from kPointList to kTriangleFan.
bool ValidType(uint32_t type) { return type >= kPointList && type <= kTriangleFan; }

// The layout the device draws with: the declaration's, else the vertex format's.
bool CurrentLayout(const Device::Impl& d, VertexLayout* layout) {
    // A set declaration wins over the vertex format. A format LayoutFromFvf refuses makes every
    // draw return kErrInvalidCall.
    if (d.declaration) {
        *layout = d.declaration->impl()->layout;
        return true;
    }
    return LayoutFromFvf(d.fvf, layout);
}

// Whole vertices a stream holds from its offset.
uint32_t StreamVertices(const StreamSource& st, uint32_t minStride) {
    // Vertex k fits when offset + k*stride + minStride <= size. For size 100, offset 4, stride 24
    // and minStride 16: (100-4-16)/24+1 = 4 vertices, the last spanning bytes 76 to 92.
    if (!st.buffer || st.stride == 0 || st.stride < minStride) return 0;
    uint64_t size = st.buffer->Store()->bytes.size();
    if (st.offset >= size || size - st.offset < minStride) return 0;
    return uint32_t(std::min<uint64_t>((size - st.offset - minStride) / st.stride + 1, 0xFFFFFFFFu));
}

// 3D draws read the target where they test depth or blend: the back buffer pays what it owes.
void Draw3DPaid(Device::Impl& d, const VertexLayout& layout, uint32_t type, uint32_t count, const VertexSource& src,
                const IndexSource& idx) {
    // Paying first lets the 3D draw read the target's real rows for depth tests and blending.
    if (d.renderTarget) PayOwedRows(d.renderTarget->Store());
    Draw3D(d, layout, type, count, src, idx);
}

}  // namespace

Result Device::DrawPrimitiveUP(uint32_t type, uint32_t count, const void* vertices, uint32_t stride) {
    if (!impl_->inScene) return kErrInvalidCall;
    if (count == 0) return kOk;
    // At most 2^24 primitives per draw.
    if (!vertices || count > (1u << 24) || !ValidType(type)) return kErrInvalidCall;
    // Only the pre-transformed format without a declaration takes the 2D rasteriser. Everything
    // else goes through Draw3DPaid.
    if (impl_->fvf != kFvfTLVertex || impl_->declaration) {
        VertexLayout layout;
        // A tweened layout needs a second stream, which a pointer draw cannot supply, so it is
        // refused.
        if (!CurrentLayout(*impl_, &layout) || layout.tweened || stride < layout.minStride) return kErrInvalidCall;
        VertexSource src;
        src.data[0] = static_cast<const uint8_t*>(vertices);
        src.stride[0] = stride;
        src.count = VerticesNeeded(type, count);
        Draw3DPaid(*impl_, layout, type, count, src, IndexSource{});
        return kOk;
    }
    if (stride < sizeof(TLVertex)) return kErrInvalidCall;
    FinishQueuedDraws3D();  // drawn over what the 3D draws before it draw
    DrawSetup setup;
    // When PrepareDraw finds nothing to draw (no colour target, an empty viewport or a released
    // texture), the call still returns kOk.
    if (!PrepareDraw(*impl_, &setup)) return kOk;
    // A two-triangle strip keeps the owed rows and hands the target to the rasteriser as owing.
    // Every other draw pays them first.
    if (SurfaceStore* rt = impl_->renderTarget->Store(); rt->owed) {
        if (type == kTriangleStrip && count == 2)
            setup.target.owing = rt;
        else
            PayOwedRows(rt);
    }
    const uint8_t* data = static_cast<const uint8_t*>(vertices);
    switch (type) {
    case kPointList: DrawPoints(setup, count, data, stride); break;
    case kLineList:
    case kLineStrip: DrawLines(setup, type, count, data, stride); break;
    case kTriangleList:
    case kTriangleStrip:
    case kTriangleFan: DrawTriangles(setup, type, count, data, stride); break;
    default: return kErrInvalidCall;
    }
    // The version bump tells KeepFront the back buffer may have changed.
    ++impl_->renderTarget->Store()->version;
    return kOk;
}

// Fills DrawSetup from the render target, the viewport, the render states and the texture stages.
// It returns false when nothing can be drawn.
bool PrepareDraw(Device::Impl& d, DrawSetup* s) {
    if (!d.renderTarget) return false;
    SurfaceStore* rt = d.renderTarget->Store();
    if (!rt->pixels || !IsColourFormat(rt->format)) return false;
    Target& t = s->target;
    t.pixels = rt->pixels;
    t.pitch = rt->pitch;
    t.format = rt->format;
    t.left = int32_t(d.viewport.x);
    t.top = int32_t(d.viewport.y);
    // The target rectangle is the viewport clipped to the surface, summed in 64 bits.
    t.right = int32_t(std::min<uint64_t>(uint64_t(d.viewport.x) + d.viewport.width, rt->width));
    t.bottom = int32_t(std::min<uint64_t>(uint64_t(d.viewport.y) + d.viewport.height, rt->height));
    if (t.left >= t.right || t.top >= t.bottom) return false;

    s->textureFactor = d.rs[kRsTextureFactor];
    s->flatShade = d.rs[kRsShadeMode] == kShadeFlat;
    s->lastPixel = d.rs[kRsLastPixel] != 0;
    s->cull = d.rs[kRsCullMode];
    BlendSetup& b = s->blend;
    b.enabled = d.rs[kRsAlphaBlendEnable] != 0;
    b.src = d.rs[kRsSrcBlend];
    b.dst = d.rs[kRsDestBlend];
    b.op = d.rs[kRsBlendOp];
    b.factor = d.rs[kRsBlendFactor];
    b.separateAlpha = d.rs[kRsSeparateAlphaBlendEnable] != 0;
    b.srcAlpha = d.rs[kRsSrcBlendAlpha];
    b.dstAlpha = d.rs[kRsDestBlendAlpha];
    b.opAlpha = d.rs[kRsBlendOpAlpha];
    // Only four channel bits of the write mask and eight bits of the alpha reference are kept.
    b.writeMask = d.rs[kRsColorWriteEnable] & 0xF;
    b.alphaTest = d.rs[kRsAlphaTestEnable] != 0;
    b.alphaRef = d.rs[kRsAlphaRef] & 0xFF;
    b.alphaFunc = d.rs[kRsAlphaFunc];
    ClassifyBlend(&b);
    // TargetInPlace reads the blend after ClassifyBlend has filled it in, so this order must hold.
    t.inPlace = TargetInPlace(t.format, b);

    s->stageCount = 0;
    s->anyTexture = false;
    // Stages are taken in order up to the first disabled colour op. stageCount ends as the last
    // enabled index plus one.
    for (uint32_t i = 0; i < kTextureStageCount; ++i) {
        const uint32_t* st = d.tss[i];
        if (st[kTssColorOp] == kTopDisable) break;
        Stage& stage = s->stages[i];
        stage.colour = StageOp{st[kTssColorOp], st[kTssColorArg1], st[kTssColorArg2]};
        stage.alpha = StageOp{st[kTssAlphaOp], st[kTssAlphaArg1], st[kTssAlphaArg2]};
        Texture* tex = d.textures[i];
        stage.usesTexture = false;
        stage.sampler = Sampler{};
        if (tex) {
            // A texture released while still set draws nothing at all.
            if (tex->IsReleased()) return false;
            SurfaceStore* level0 = tex->impl()->stores.empty() ? nullptr : tex->impl()->stores[0];
            int32_t stride = 0;
            const uint32_t* texels = level0 ? level0->Texels(&stride) : nullptr;
            // A texture whose level 0 yields no texels leaves usesTexture false for its stage.
            if (texels) {
                Sampler& sm = stage.sampler;
                sm.texels = texels;
                sm.stride = stride;
                sm.width = int32_t(level0->width);
                sm.height = int32_t(level0->height);
                sm.addressU = d.ss[i][kSampAddressU];
                sm.addressV = d.ss[i][kSampAddressV];
                sm.magFilter = d.ss[i][kSampMagFilter];
                sm.minFilter = d.ss[i][kSampMinFilter];
                sm.border = d.ss[i][kSampBorderColor];
                stage.usesTexture = true;
                s->anyTexture = true;
            }
        }
        s->stageCount = int(i) + 1;
    }
    return true;
}
Result Device::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t count,
                                      const void* indices, Format indexFormat, const void* vertices, uint32_t stride) {
    if (!impl_->inScene) return kErrInvalidCall;
    if (count == 0) return kOk;
    if (!vertices || !indices || count > (1u << 24) || !ValidType(type)) return kErrInvalidCall;
    if (indexFormat != kFormatIndex16 && indexFormat != kFormatIndex32) return kErrInvalidCall;
    VertexLayout layout;
    if (!CurrentLayout(*impl_, &layout) || layout.tweened || stride < layout.minStride) return kErrInvalidCall;
    VertexSource src;
    src.data[0] = static_cast<const uint8_t*>(vertices);
    src.stride[0] = stride;
    // The vertex count is minIndex + numVertices, clamped to 32 bits; minIndex 10 and numVertices
    // 20 give 30.
    src.count = uint32_t(std::min<uint64_t>(uint64_t(minIndex) + numVertices, 0xFFFFFFFFu));
    IndexSource idx;
    idx.data = static_cast<const uint8_t*>(indices);
    idx.wide = indexFormat == kFormatIndex32;
    idx.count = VerticesNeeded(type, count);
    Draw3DPaid(*impl_, layout, type, count, src, idx);
    return kOk;
}

namespace {

// The vertices the bound streams hold for a layout (the second stream when it is tweened);
// false when a stream it needs is missing or too narrow.
bool BoundVertexSource(const Device::Impl& impl, const VertexLayout& layout, VertexSource* src) {
    const StreamSource& s0 = impl.streams[0];
    // The first stream must exist and be at least as wide as the layout.
    if (!s0.buffer || s0.stride < layout.minStride) return false;
    src->data[0] = s0.buffer->Store()->bytes.data() + s0.offset;
    src->stride[0] = s0.stride;
    src->count = StreamVertices(s0, layout.minStride);
    if (layout.tweened) {
        // The second stream's required width is minStride when it is stream 0 and minStride1
        // otherwise. The draw uses the smaller vertex count of the two streams, so a too-narrow
        // second stream yields 0 instead of a refusal.
        const StreamSource& s1 = impl.streams[layout.stream[1]];
        if (!s1.buffer) return false;
        src->data[1] = s1.buffer->Store()->bytes.data() + s1.offset;
        src->stride[1] = s1.stride;
        src->count =
            std::min(src->count, StreamVertices(s1, layout.stream[1] == 0 ? layout.minStride : layout.minStride1));
    }
    return true;
}

}  // namespace

Result Device::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t count) {
    if (!impl_->inScene) return kErrInvalidCall;
    if (count == 0) return kOk;
    if (count > (1u << 24) || !ValidType(type)) return kErrInvalidCall;
    VertexLayout layout;
    if (!CurrentLayout(*impl_, &layout)) return kErrInvalidCall;
    VertexSource src;
    if (!BoundVertexSource(*impl_, layout, &src)) return kErrInvalidCall;
    IndexSource idx;
    // No index data: idx only carries the first vertex.
    idx.first = startVertex;
    Draw3DPaid(*impl_, layout, type, count, src, idx);
    return kOk;
}

Result Device::DrawIndexedPrimitive(uint32_t type, int32_t baseVertexIndex, uint32_t minIndex, uint32_t numVertices,
                                    uint32_t startIndex, uint32_t count) {
    if (!impl_->inScene) return kErrInvalidCall;
    if (count == 0) return kOk;
    if (count > (1u << 24) || !ValidType(type)) return kErrInvalidCall;
    VertexLayout layout;
    if (!CurrentLayout(*impl_, &layout) || !impl_->indices) return kErrInvalidCall;
    VertexSource src;
    if (!BoundVertexSource(*impl_, layout, &src)) return kErrInvalidCall;
    BufferStore* ib = impl_->indices->Store();
    // The index size comes from the buffer's format: 4 bytes for kFormatIndex32, 2 otherwise.
    uint32_t size = ib->format == kFormatIndex32 ? 4 : 2;
    // Only whole indices count; 101 bytes of 16-bit indices give 50.
    uint64_t total = ib->bytes.size() / size;
    IndexSource idx;
    idx.wide = size == 4;
    idx.base = baseVertexIndex;
    if (startIndex >= total) return kOk;  // no indices there: nothing to draw
    idx.data = ib->bytes.data() + size_t(startIndex) * size;
    // The draw may read every index from startIndex on; total 50 with startIndex 10 gives 40.
    idx.count = uint32_t(total - startIndex);
    Draw3DPaid(*impl_, layout, type, count, src, idx);
    return kOk;
}

}  // namespace gfx
