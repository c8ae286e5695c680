#include "engine/scene3d/render_switches_internal.h"

#include "engine/graphics/graphics_internal.h"
#include "engine/graphics/render_states.h"
#include "engine/scene3d/scene3d_state.h"
#include "platform/gfxutil/matrix.h"

namespace {

constexpr float kFieldOfView = 0.7853982f;  // pi / 4

gfx::Matrix Perspective(float nearZ, float farZ) {
    const uint32_t width = EngineModeWidth(), height = EngineModeHeight();
    const float aspect = height ? float(width) / float(height) : 4.0f / 3.0f;
    return gfxutil::MatrixPerspectiveFovLH(kFieldOfView, aspect, nearZ, farZ);
}

}  // namespace

void SetProjection(float nearZ, float farZ) {
    RenderWorldState& w = gScene3D.world;
    w.projection = Perspective(nearZ, farZ);
    w.projectionSet = true;
    if (gfx::Device* device = EngineDevice()) device->SetTransform(gfx::kTransformProjection, &w.projection);
}

gfx::Matrix SceneProjection() {
    const RenderWorldState& w = gScene3D.world;
    // The screen size may change before the first SetProjection, so the default is made
    // from the mode of the moment.
    return w.projectionSet ? w.projection : Perspective(1.0f, 1000.0f);
}

void SetCullMode(int32_t mode) {
    static const int32_t kModes[] = {int32_t(gfx::kCullNone), int32_t(gfx::kCullCcw), int32_t(gfx::kCullCw)};
    if (mode < 0 || mode > 2) return;
    SetRenderStateCached(gfx::kRsCullMode, kModes[mode]);
}

void SetWireframe(int32_t flag) {
    SetRenderStateCached(gfx::kRsFillMode, int32_t(flag ? gfx::kFillWireframe : gfx::kFillSolid));
}

void SetDither(int32_t flag) { SetRenderStateCached(gfx::kRsDitherEnable, flag ? 1 : 0); }

void SetDepthTest(int32_t flag) { gScene3D.world.depthTest = flag ? 1 : 0; }

void SetAmbientLight(int32_t r, int32_t g, int32_t b) {
    // Each channel is kept to a byte so that one cannot spill into its neighbour.
    auto byte = [](int32_t v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    const uint32_t colour = 0xFF000000u + byte(r) * 65536u + byte(g) * 256u + byte(b);
    SetRenderStateCached(gfx::kRsAmbient, int32_t(colour));
}
