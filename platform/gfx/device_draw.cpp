// The device's draws: argument checks and the per-draw set-up taken from the states.

#include <algorithm>

#include "platform/gfx/device_impl.h"

namespace gfx {

// ---- drawing ----

Result Device::DrawPrimitiveUP(uint32_t type, uint32_t count, const void* vertices, uint32_t stride) {
  if (!impl_->inScene) return kErrInvalidCall;
  if (count == 0) return kOk;
  if (!vertices || stride < sizeof(TLVertex) || impl_->fvf != kFvfTLVertex || count > (1u << 24) ||
      type < kPointList || type > kTriangleFan)
    return kErrInvalidCall;
  DrawSetup setup;
  if (!PrepareDraw(*impl_, &setup)) return kOk;
  const uint8_t* data = static_cast<const uint8_t*>(vertices);
  switch (type) {
    case kPointList:
      DrawPoints(setup, count, data, stride);
      break;
    case kLineList:
    case kLineStrip:
      DrawLines(setup, type, count, data, stride);
      break;
    case kTriangleList:
    case kTriangleStrip:
    case kTriangleFan:
      DrawTriangles(setup, type, count, data, stride);
      break;
    default:
      return kErrInvalidCall;
  }
  ++impl_->renderTarget->Store()->version;
  return kOk;
}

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
  b.writeMask = d.rs[kRsColorWriteEnable] & 0xF;
  b.alphaTest = d.rs[kRsAlphaTestEnable] != 0;
  b.alphaRef = d.rs[kRsAlphaRef] & 0xFF;
  b.alphaFunc = d.rs[kRsAlphaFunc];
  ClassifyBlend(&b);
  t.inPlace = TargetInPlace(t.format, b);

  s->stageCount = 0;
  s->anyTexture = false;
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
Result Device::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices,
                                      uint32_t primitiveCount, const void* indices, Format indexFormat,
                                      const void* vertices, uint32_t stride) {
  if (!impl_->inScene) return kErrInvalidCall;
  return kOk;
}

Result Device::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) {
  if (!impl_->inScene) return kErrInvalidCall;
  return kOk;
}

Result Device::DrawIndexedPrimitive(uint32_t type, int32_t baseVertexIndex, uint32_t minIndex,
                                    uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount) {
  if (!impl_->inScene) return kErrInvalidCall;
  return kOk;
}

}  // namespace gfx
