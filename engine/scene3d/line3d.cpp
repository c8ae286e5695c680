/*
 * Draws a single world-space line segment in the current draw colour through the unlit, untextured
 * coloured-vertex path, switching lighting off for the draw and on again afterwards.
 */
#include "engine/scene3d/line3d.h"

#include "engine/graphics/graphics_internal.h"
#include "engine/graphics/render_states.h"
#include "engine/graphics/scene.h"
#include "engine/scene3d/terrain_quadtree.h"
#include "platform/gfxutil/matrix.h"

void Draw3DLine(float x1, float y1, float z1, float x2, float y2, float z2) {
    BeginScene();
    gfx::Device* device = EngineDevice();
    if (!device) return;
    const uint32_t colour = CurrentDrawColor();
    const ColouredVertex line[2] = {{x1, y1, z1, colour, 0, 0, 0, 0}, {x2, y2, z2, colour, 0, 0, 0, 0}};
    const gfx::Matrix identity = gfxutil::MatrixIdentity();
    // The identity world transform makes the endpoints world coordinates.
    device->SetTransform(gfx::kTransformWorld, &identity);
    SetRenderStateCached(gfx::kRsLighting, 0);
    device->SetTexture(0, nullptr);
    SetTextureStageStateCached(1, gfx::kTssColorOp, int32_t(gfx::kTopDisable));
    device->SetFVF(kTerrainVertexFormat);
    device->DrawPrimitiveUP(gfx::kLineList, 1, line, sizeof(ColouredVertex));
    // Lighting is left on whatever its state was before.
    SetRenderStateCached(gfx::kRsLighting, 1);
}
