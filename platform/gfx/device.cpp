// The device: life cycle and loss, states, clears, surfaces and resource creation.

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/gfx/device_impl.h"
#include "platform/os/window.h"

namespace gfx {

namespace {

bool gArgbUnavailable = false;

constexpr uint64_t kTextureBudget = uint64_t(512) << 20;

bool IsDepthFormat(Format f) { return f == kFormatD16 || f == 71 || f == 75 || f == 77; }

bool IsBackBufferFormat(Format f) { return f >= kFormatA8R8G8B8 && f <= kFormatA1R5G5B5; }

Surface* NewSurface(uint32_t w, uint32_t h, Format f, uint32_t pool, uint32_t usage) {
  auto* store = new SurfaceStore;
  if (!store->Allocate(w, h, f)) {
    delete store;
    return nullptr;
  }
  store->pool = pool;
  store->usage = usage;
  return new Surface(store, nullptr);
}

void FillStore(SurfaceStore* s, const Rect& r, uint32_t argb) {
  int bpp = BytesPerPixel(s->format);
  uint8_t pixel[4];
  PixelFromArgb(s->format, argb, pixel);
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint8_t* row = s->Row(uint32_t(y)) + size_t(r.left) * bpp;
    int32_t n = r.right - r.left;
    if (bpp == 4) {
      uint32_t v;
      std::memcpy(&v, pixel, 4);
      uint32_t* p = reinterpret_cast<uint32_t*>(row);
      std::fill(p, p + n, v);
    } else {
      for (int32_t x = 0; x < n; ++x) std::memcpy(row + size_t(x) * bpp, pixel, size_t(bpp));
    }
  }
  ++s->version;
}

bool Intersect(Rect* r, const Rect& clip) {
  r->left = std::max(r->left, clip.left);
  r->top = std::max(r->top, clip.top);
  r->right = std::min(r->right, clip.right);
  r->bottom = std::min(r->bottom, clip.bottom);
  return r->left < r->right && r->top < r->bottom;
}

}  // namespace

// ---- defaults ----

void Device::Impl::SetDefaultStates() {
  std::memset(rs, 0, sizeof rs);
  static const struct {
    uint32_t state, value;
  } kRender[] = {
      {7, 1},   {8, 3},   {9, 2},   {14, 1},  {16, 1},  {19, 2},   {20, 1},  {22, 3},   {23, 4},
      {25, 8},  {37, 1},  {38, 1},  {53, 1},  {54, 1},  {55, 1},   {56, 8},  {58, ~0u}, {59, ~0u},
      {60, ~0u}, {136, 1}, {137, 1}, {141, 1}, {142, 1}, {145, 1},  {146, 2}, {161, 1},  {162, ~0u},
      {168, 15}, {171, 1}, {172, 3}, {173, 1}, {178, 1}, {179, 1},  {182, 1}, {186, 1},  {187, 1},
      {188, 1}, {189, 8}, {190, 15}, {191, 15}, {192, 15}, {193, ~0u}, {207, 2}, {208, 1}, {209, 1},
  };
  for (auto& e : kRender) rs[e.state] = e.value;
  // Depth testing is on by default only when there is a depth buffer.
  rs[kRsZEnable] = pp.enableAutoDepthStencil ? 1 : 0;
  std::memset(tss, 0, sizeof tss);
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
  for (uint32_t s = 0; s < kSamplerCount; ++s) {
    ss[s][kSampAddressU] = kAddressWrap;
    ss[s][kSampAddressV] = kAddressWrap;
    ss[s][kSampAddressW] = kAddressWrap;
    ss[s][kSampMagFilter] = kFilterPoint;
    ss[s][kSampMinFilter] = kFilterPoint;
    ss[s][kSampMaxAnisotropy] = 1;
  }
  for (Matrix& m : transforms) {
    std::memset(&m, 0, sizeof m);
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  }
  for (Texture*& t : textures) {
    UnpinTexture(t);
    t = nullptr;
  }
  fvf = 0;
}

Result Device::Impl::CreateBuffers() {
  uint32_t w = pp.backBufferWidth, h = pp.backBufferHeight;
  backBuffer = NewSurface(w, h, pp.backBufferFormat, kPoolDefault, kUsageRenderTarget);
  if (!backBuffer) return kErrOutOfMemory;
  FillStore(backBuffer->Store(), Rect{0, 0, int32_t(w), int32_t(h)}, 0xFF000000u);
  if (pp.enableAutoDepthStencil) {
    autoDepth = NewSurface(w, h, kFormatD16, kPoolDefault, kUsageDepthStencil);
    if (!autoDepth) return kErrOutOfMemory;
    FillStore(autoDepth->Store(), Rect{0, 0, int32_t(w), int32_t(h)}, 0xFFFFFFFFu);
  }
  renderTarget = backBuffer;
  renderTarget->AddRef();
  depthTarget = autoDepth;
  if (depthTarget) depthTarget->AddRef();
  viewport = Viewport{0, 0, w, h, 0.0f, 1.0f};
  if (front.size() != size_t(w) * h) {
    front.assign(size_t(w) * h, 0xFF000000u);
    frontWidth = w;
    frontHeight = h;
  }
  return kOk;
}

void Device::Impl::ReleaseBuffers() {
  SafeRelease(renderTarget);
  SafeRelease(depthTarget);
  SafeRelease(backBuffer);
  SafeRelease(autoDepth);
}

// The device window, while it still exists (a fatal error may destroy it first).
static os::Window* LiveWindow(os::Window* window) {
  return window && os::CurrentWindow() == window ? window : nullptr;
}

bool Device::Impl::UpdateLost() {
  os::Window* w = LiveWindow(window);
  bool minimised = w && os::IsMinimised(w);
  // A minimise that came and went while nobody asked still loses the device.
  uint32_t count = w ? os::MinimiseCount(w) : minimiseCount;
  if (count != minimiseCount) {
    minimiseCount = count;
    lost = true;
  }
  if (minimised || forcedLost) lost = true;
  return minimised || forcedLost;
}

// ---- device life ----

Device::Device() : impl_(new Impl) {
  impl_->self = this;
  impl_->tracker = std::make_shared<DeviceTracker>();
}

Device::~Device() {
  impl_->SetDefaultStates();  // unpins the textures
  impl_->ReleaseBuffers();
  DestroyPresenter(impl_->presenter);
  delete impl_;
}

Result Device::TestCooperativeLevel() {
  if (impl_->UpdateLost()) return kErrDeviceLost;
  return impl_->lost ? kErrDeviceNotReset : kOk;
}

Result Device::Reset(PresentParameters* params) {
  if (!params) return kErrInvalidCall;
  if (impl_->UpdateLost()) return kErrDeviceLost;
  // As with Direct3D: every default-pool texture must be released before a reset.
  if (impl_->tracker->defaultPoolTextures > 0) return kErrInvalidCall;
  PresentParameters pp = *params;
  if (pp.backBufferWidth == 0 || pp.backBufferHeight == 0) {
    pp.backBufferWidth = impl_->pp.backBufferWidth;
    pp.backBufferHeight = impl_->pp.backBufferHeight;
  }
  if (pp.backBufferFormat == kFormatUnknown) pp.backBufferFormat = impl_->pp.backBufferFormat;
  if (!IsBackBufferFormat(pp.backBufferFormat)) return kErrInvalidCall;
  if (!pp.deviceWindow) pp.deviceWindow = impl_->window;
  if (pp.presentationInterval != impl_->pp.presentationInterval || pp.deviceWindow != impl_->window) {
    // Waiting for the refresh is chosen when the renderer is made: make it again.
    DestroyPresenter(impl_->presenter);
    impl_->presenter = nullptr;
  }
  impl_->window = pp.deviceWindow;
  impl_->ReleaseBuffers();
  impl_->pp = pp;
  impl_->SetDefaultStates();
  Result r = impl_->CreateBuffers();
  if (Failed(r)) return r;
  impl_->inScene = false;
  impl_->lost = false;
  if (LiveWindow(impl_->window)) impl_->minimiseCount = os::MinimiseCount(impl_->window);
  *params = pp;
  return kOk;
}

uint32_t Device::GetAvailableTextureMem() const {
  uint64_t used = impl_->tracker->bytes;
  return uint32_t(used >= kTextureBudget ? 0 : kTextureBudget - used);
}

const PresentParameters& Device::GetPresentParameters() const { return impl_->pp; }

// ---- frame ----

Result Device::BeginScene() {
  if (impl_->inScene) return kErrInvalidCall;
  impl_->inScene = true;
  return kOk;
}

Result Device::EndScene() {
  if (!impl_->inScene) return kErrInvalidCall;
  impl_->inScene = false;
  return kOk;
}

Result Device::Present(const Rect*, const Rect*, os::Window*, const void*) {
  if (impl_->UpdateLost() || impl_->lost) return kErrDeviceLost;
  SurfaceStore* bb = impl_->backBuffer->Store();
  uint32_t w = bb->width, h = bb->height;
  impl_->front.resize(size_t(w) * h);
  impl_->frontWidth = w;
  impl_->frontHeight = h;
  for (uint32_t y = 0; y < h; ++y) RowToArgb(bb->format, bb->Row(y), impl_->front.data() + size_t(y) * w, w);
  if (!impl_->presenter && LiveWindow(impl_->window))
    impl_->presenter = CreatePresenter(impl_->window, impl_->pp.presentationInterval != kPresentIntervalImmediate);
  PresentPicture(impl_->presenter, impl_->front.data(), w, h);
  return kOk;
}

Result Device::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t argb, float z,
                     uint32_t) {
  const Viewport& vp = impl_->viewport;
  Rect clip{int32_t(vp.x), int32_t(vp.y), int32_t(vp.x + vp.width), int32_t(vp.y + vp.height)};
  auto clearOne = [&](Rect r) {
    if (flags & kClearTarget && impl_->renderTarget) {
      SurfaceStore* s = impl_->renderTarget->Store();
      Rect bounds = clip;
      Intersect(&bounds, Rect{0, 0, int32_t(s->width), int32_t(s->height)});
      if (Intersect(&r, bounds)) FillStore(s, r, argb);
    }
  };
  auto clearDepth = [&](Rect r) {
    if (flags & kClearZBuffer && impl_->depthTarget) {
      SurfaceStore* s = impl_->depthTarget->Store();
      Rect bounds = clip;
      Intersect(&bounds, Rect{0, 0, int32_t(s->width), int32_t(s->height)});
      float zc = std::clamp(z, 0.0f, 1.0f);
      uint16_t depth = uint16_t(zc * 65535.0f + 0.5f);
      if (Intersect(&r, bounds)) {
        for (int32_t y = r.top; y < r.bottom; ++y) {
          uint16_t* row = reinterpret_cast<uint16_t*>(s->Row(uint32_t(y)));
          std::fill(row + r.left, row + r.right, depth);
        }
        ++s->version;
      }
    }
  };
  if (count == 0 || !rects) {
    clearOne(clip);
    clearDepth(clip);
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      clearOne(rects[i]);
      clearDepth(rects[i]);
    }
  }
  return kOk;
}

Result Device::GetViewport(Viewport* viewport) const {
  if (!viewport) return kErrInvalidCall;
  *viewport = impl_->viewport;
  return kOk;
}

Result Device::SetViewport(const Viewport* viewport) {
  if (!viewport || !impl_->renderTarget) return kErrInvalidCall;
  SurfaceStore* s = impl_->renderTarget->Store();
  uint64_t right = uint64_t(viewport->x) + viewport->width;
  uint64_t bottom = uint64_t(viewport->y) + viewport->height;
  if (viewport->width == 0 || viewport->height == 0 || right > s->width || bottom > s->height)
    return kErrInvalidCall;
  impl_->viewport = *viewport;
  return kOk;
}

Result Device::GetRasterStatus(uint32_t, RasterStatus* status) const {
  if (!status) return kErrInvalidCall;
  // A 60 Hz display of the back buffer's height plus a 5% blanking interval.
  uint32_t lines = std::max<uint32_t>(impl_->pp.backBufferHeight, 1);
  uint32_t total = lines + lines / 20 + 1;
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  uint64_t ns = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  const uint64_t period = 16666667;
  uint32_t line = uint32_t((ns % period) * total / period);
  status->inVBlank = line >= lines ? 1 : 0;
  status->scanLine = line >= lines ? 0 : line;
  return kOk;
}

// ---- states ----

Result Device::SetRenderState(uint32_t state, uint32_t value) {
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
  impl_->fvf = fvf;
  return kOk;
}

Result Device::GetFVF(uint32_t* fvf) const {
  if (!fvf) return kErrInvalidCall;
  *fvf = impl_->fvf;
  return kOk;
}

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
  b.factor = d.rs[193];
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

// ---- surfaces ----

Result Device::GetBackBuffer(uint32_t, uint32_t index, uint32_t, Surface** surface) {
  if (!surface) return kErrInvalidCall;
  *surface = nullptr;
  if (index != 0 || !impl_->backBuffer) return kErrInvalidCall;
  impl_->backBuffer->AddRef();
  *surface = impl_->backBuffer;
  return kOk;
}

Result Device::GetRenderTarget(uint32_t index, Surface** surface) {
  if (!surface) return kErrInvalidCall;
  *surface = nullptr;
  if (index != 0 || !impl_->renderTarget) return kErrInvalidCall;
  impl_->renderTarget->AddRef();
  *surface = impl_->renderTarget;
  return kOk;
}

Result Device::SetRenderTarget(uint32_t index, Surface* surface) {
  if (index != 0 || !surface) return kErrInvalidCall;
  SurfaceStore* s = surface->Store();
  if (!s->pixels || !IsColourFormat(s->format)) return kErrInvalidCall;
  surface->AddRef();
  SafeRelease(impl_->renderTarget);
  impl_->renderTarget = surface;
  // As with Direct3D, the viewport becomes the whole new target.
  impl_->viewport = Viewport{0, 0, s->width, s->height, 0.0f, 1.0f};
  return kOk;
}

Result Device::GetDepthStencilSurface(Surface** surface) {
  if (!surface) return kErrInvalidCall;
  *surface = impl_->depthTarget;
  if (!*surface) return kErrNotAvailable;
  (*surface)->AddRef();
  return kOk;
}

Result Device::SetDepthStencilSurface(Surface* surface) {
  if (surface && !IsDepthFormat(surface->GetFormat())) return kErrInvalidCall;
  if (surface) surface->AddRef();
  SafeRelease(impl_->depthTarget);
  impl_->depthTarget = surface;
  return kOk;
}

namespace {

Result CopyWhole(SurfaceStore* src, SurfaceStore* dst) {
  if (!src->pixels || !dst->pixels || src->width != dst->width || src->height != dst->height)
    return kErrInvalidCall;
  if (src->format == dst->format) {
    size_t bytes = size_t(src->width) * BytesPerPixel(src->format);
    for (uint32_t y = 0; y < src->height; ++y) std::memcpy(dst->Row(y), src->Row(y), bytes);
  } else {
    if (!IsColourFormat(src->format) || !IsColourFormat(dst->format)) return kErrInvalidCall;
    std::vector<uint32_t> row(src->width);
    for (uint32_t y = 0; y < src->height; ++y) {
      RowToArgb(src->format, src->Row(y), row.data(), src->width);
      RowFromArgb(dst->format, row.data(), dst->Row(y), src->width);
    }
  }
  ++dst->version;
  return kOk;
}

}  // namespace

Result Device::GetRenderTargetData(Surface* renderTarget, Surface* destination) {
  if (!renderTarget || !destination || renderTarget == destination) return kErrInvalidCall;
  return CopyWhole(renderTarget->Store(), destination->Store());
}

Result Device::GetFrontBufferData(uint32_t, Surface* destination) {
  if (!destination) return kErrInvalidCall;
  SurfaceStore* d = destination->Store();
  if (!d->pixels || d->format != kFormatA8R8G8B8 || d->width < impl_->frontWidth ||
      d->height < impl_->frontHeight)
    return kErrInvalidCall;
  for (uint32_t y = 0; y < impl_->frontHeight; ++y)
    std::memcpy(d->Row(y), impl_->front.data() + size_t(y) * impl_->frontWidth, size_t(impl_->frontWidth) * 4);
  ++d->version;
  return kOk;
}

Result Device::UpdateSurface(Surface* source, const Rect* sourceRect, Surface* destination,
                             const Point* destPoint) {
  if (!source || !destination || source == destination) return kErrInvalidCall;
  SurfaceStore* s = source->Store();
  SurfaceStore* d = destination->Store();
  if (!s->pixels || !d->pixels || s->format != d->format) return kErrInvalidCall;
  Rect r = sourceRect ? *sourceRect : Rect{0, 0, int32_t(s->width), int32_t(s->height)};
  Point p = destPoint ? *destPoint : Point{0, 0};
  if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || uint32_t(r.right) > s->width ||
      uint32_t(r.bottom) > s->height || p.x < 0 || p.y < 0 ||
      uint64_t(p.x) + uint32_t(r.right - r.left) > d->width ||
      uint64_t(p.y) + uint32_t(r.bottom - r.top) > d->height)
    return kErrInvalidCall;
  int bpp = BytesPerPixel(s->format);
  for (int32_t y = r.top; y < r.bottom; ++y)
    std::memcpy(d->Row(uint32_t(p.y + y - r.top)) + size_t(p.x) * bpp, s->Row(uint32_t(y)) + size_t(r.left) * bpp,
                size_t(r.right - r.left) * bpp);
  ++d->version;
  return kOk;
}

// ---- resources ----

Result Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                             Format format, uint32_t pool, Texture** texture) {
  if (!texture) return kErrInvalidCall;
  *texture = nullptr;
  if (!IsColourFormat(format) || width == 0 || height == 0 || width > 8192 || height > 8192)
    return kErrInvalidCall;
  if ((usage & kUsageRenderTarget) && pool != kPoolDefault) return kErrInvalidCall;
  if (gArgbUnavailable && format == kFormatA8R8G8B8 && !(usage & kUsageRenderTarget))
    return kErrNotAvailable;
  uint32_t full = 1;
  for (uint32_t w = width, h = height; w > 1 || h > 1; w = std::max(w / 2, 1u), h = std::max(h / 2, 1u)) ++full;
  if (levels == 0 || levels > full) levels = full;
  auto* impl = new Texture::Impl;
  impl->usage = usage;
  impl->pool = pool;
  impl->format = format;
  auto* tex = new Texture(impl);
  uint64_t bytes = 0;
  for (uint32_t i = 0, w = width, h = height; i < levels; ++i, w = std::max(w / 2, 1u), h = std::max(h / 2, 1u)) {
    auto* store = new SurfaceStore;
    if (!store->Allocate(w, h, format)) {
      delete store;
      tex->Release();
      return kErrOutOfMemory;
    }
    store->pool = pool;
    store->usage = usage;
    bytes += uint64_t(store->pitch) * h;
    impl->stores.push_back(store);
    impl->levels.push_back(new Surface(store, tex));
  }
  impl->tracker = impl_->tracker;
  impl->bytes = bytes;
  impl_->tracker->bytes += bytes;
  if (pool == kPoolDefault) ++impl_->tracker->defaultPoolTextures;
  *texture = tex;
  return kOk;
}

Result Device::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, uint32_t pool,
                                           Surface** surface) {
  if (!surface) return kErrInvalidCall;
  *surface = nullptr;
  if (!IsColourFormat(format) && format != kFormatR8G8B8) return kErrInvalidCall;
  if (format == kFormatR8G8B8) return kErrNotAvailable;
  *surface = NewSurface(width, height, format, pool, 0);
  return *surface ? kOk : kErrInvalidCall;
}

Result Device::CreateRenderTarget(uint32_t width, uint32_t height, Format format, Surface** surface) {
  if (!surface) return kErrInvalidCall;
  *surface = nullptr;
  if (!IsColourFormat(format)) return kErrInvalidCall;
  *surface = NewSurface(width, height, format, kPoolDefault, kUsageRenderTarget);
  return *surface ? kOk : kErrInvalidCall;
}

Result Device::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, Surface** surface) {
  if (!surface) return kErrInvalidCall;
  *surface = nullptr;
  if (!IsDepthFormat(format)) return kErrInvalidCall;
  *surface = NewSurface(width, height, kFormatD16, kPoolDefault, kUsageDepthStencil);
  if (*surface) FillStore((*surface)->Store(), Rect{0, 0, int32_t(width), int32_t(height)}, 0xFFFFFFFFu);
  return *surface ? kOk : kErrInvalidCall;
}

// ---- test hooks ----

namespace testing {

void SetArgbTexturesUnavailable(bool unavailable) { gArgbUnavailable = unavailable; }

bool ArgbTexturesUnavailable() { return gArgbUnavailable; }

bool ReadBackBuffer(Device* device, uint32_t* argb, uint32_t width, uint32_t height) {
  if (!device || !argb || !device->impl()->backBuffer) return false;
  SurfaceStore* s = device->impl()->backBuffer->Store();
  if (width != s->width || height != s->height) return false;
  for (uint32_t y = 0; y < height; ++y) RowToArgb(s->format, s->Row(y), argb + size_t(y) * width, width);
  return true;
}

bool BackBufferSize(Device* device, uint32_t* width, uint32_t* height) {
  if (!device || !device->impl()->backBuffer) return false;
  if (width) *width = device->impl()->backBuffer->Width();
  if (height) *height = device->impl()->backBuffer->Height();
  return true;
}

void SetDeviceLost(Device* device, bool lost) {
  if (device) device->impl()->forcedLost = lost;
}

}  // namespace testing

}  // namespace gfx
