#pragma once
#include <cstdint>
#include <vector>

#include "engine/util/handle_slots.h"
#include "platform/gfx/device.h"

namespace gfxutil {
class RenderToSurface;
}

// What a render-target image needs to be drawn into and to survive device loss.
struct RenderTargetRecord {
    gfx::Surface* surface = nullptr;  // level 0 of the frame-0 texture; null while lost
    gfx::Surface* backup = nullptr;   // system-memory copy, refreshed after each drawing
    gfxutil::RenderToSurface* renderToSurface = nullptr;
};

// A texture-backed image: one texture per frame plus how it is drawn.
struct ImageRecord {
    int32_t firstFrame = 0;
    uint32_t frameCount = 0;
    uint32_t flag = 1;
    uint32_t currentFrame = 0;
    uint32_t color = 0xFFFFFFFFu;
    float width = 0, height = 0;
    float sourceWidth = 0, sourceHeight = 0;
    float hotSpotX = 0, hotSpotY = 0;
    float uExtent = 0, vExtent = 0;
    float uOrigin = 0, vOrigin = 0;
    float xScale = 1.0f, yScale = 1.0f;
    std::vector<gfx::Texture*> textures;
    int32_t lockPitch = 0;
    void* lockBits = nullptr;
    // Size and format of the locked picture, so that pixel access stays inside it.
    uint32_t lockWidth = 0, lockHeight = 0;
    gfx::Format lockFormat = gfx::kFormatUnknown;
    RenderTargetRecord* renderTarget = nullptr;
};

// Frees an image with its textures and render-target record.
struct ImageDeleter {
    void operator()(ImageRecord* image) const;
};

// The image registry, by the handle rule of HandleSlots. The lock copy (one at most)
// stands in for the screen or a render target between LockImage and UnlockImage.
struct ImageRegistry {
    bool created = false;
    HandleSlots<ImageRecord, ImageDeleter> slots;
    uint8_t autoCenter = 0;
    ImageRecord* lockCopy = nullptr;
};

constexpr uint32_t kBackBufferHandle = 0xFFFFFFFFu;
constexpr uint32_t kFrontBufferHandle = 0xEFFFFFFFu;
