/*
 * Draws a video's image as one textured quad. Alpha blending is off while it draws, so the frame
 * covers whatever lies beneath it, and blending is turned back on afterwards for later drawing.
 */
#include <cmath>

#include "engine/graphics/graphics_internal.h"
#include "engine/graphics/image_internal.h"
#include "engine/graphics/render_states.h"
#include "engine/graphics/scene.h"
#include "engine/video/video_list.h"

void DrawVideo(uint32_t handle, int32_t x, int32_t y) {
    ImageRecord* image = FindImage(handle);
    // Returns without drawing for an unknown handle, an image without a first texture, or no
    // device.
    if (!image || image->textures.empty() || !image->textures[0] || !EngineDevice()) return;
    BeginScene();
    // Corners are rounded to whole pixels. For example, x 100 with hot spot 15.5 gives 84.5, which
    // std::round takes away from zero to 85.
    float left = std::round(float(x) - image->hotSpotX);
    float top = std::round(float(y) - image->hotSpotY);
    float right = std::round(left + image->width);
    float bottom = std::round(top + image->height);
    SetRenderStateCached(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);
    SetRenderStateCached(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
    SetRenderStateCached(gfx::kRsAlphaBlendEnable, 0);
    SetRenderStateCached(gfx::kRsLighting, 0);
    SetSamplerStateCached(gfx::kSampAddressU, gfx::kAddressClamp);
    SetSamplerStateCached(gfx::kSampAddressV, gfx::kAddressClamp);
    // The texture's first row is the picture's lowest: v runs from the upper edge's extent
    // down to 0 at the lower edge.
    DrawTexturedQuad(image->textures[0], left, top, right, bottom, 0.0f, image->vExtent, image->uExtent,
                     -image->vExtent, image->color);
    SetRenderStateCached(gfx::kRsAlphaBlendEnable, 1);
}
