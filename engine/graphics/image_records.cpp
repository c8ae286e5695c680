/*
 * Builds, registers, looks up and destroys image records. The caller builds a record with
 * NewImageRecord and sets its width and height before FinishNewImage, because the centred hot spot
 * is taken from them. From then on the slot holds the record with ImageDeleter, which goes through
 * DestroyImage.
 */
#include "engine/graphics/image_internal.h"

#include "engine/graphics/graphics_state.h"
#include "engine/graphics/images.h"
#include "engine/graphics/render_targets.h"

// The image records behind handles: finding, adding and destroying them. The drawing,
// pixel and render-target files build on these alone.

namespace {

ImageRegistry& Registry() { return gGraphics.images; }

}  // namespace

ImageRecord* FindImage(uint32_t handle) {
    ImageRegistry& reg = Registry();
    return reg.slots.Find(handle);
}

gfx::Texture* FrameTexture(const ImageRecord* image, int64_t frame) {
    if (!image) return nullptr;
    // firstFrame shifts every frame number: with firstFrame 2, frame 1 reads textures[3]. A sum
    // below 0 or past the last texture gives null.
    int64_t index = int64_t(image->firstFrame) + frame;
    if (index < 0 || index >= int64_t(image->textures.size())) return nullptr;
    return image->textures[size_t(index)];
}

bool IsScreenHandle(uint32_t handle) { return handle == kBackBufferHandle || handle == kFrontBufferHandle; }

ImageRecord* NewImageRecord(uint32_t frameCount) {
    ImageRecord* image = new ImageRecord();
    image->frameCount = frameCount;
    image->textures.assign(frameCount, nullptr);
    return image;
}

uint32_t FinishNewImage(ImageRecord* image) {
    if (Registry().autoCenter) {
        // The halves stay floats, so a 33-pixel width puts the hot spot at 16.5.
        image->hotSpotX = image->width / 2;
        image->hotSpotY = image->height / 2;
    }
    return AddImage(image);
}

uint32_t AddImage(ImageRecord* image) {
    return uint32_t(Registry().slots.Add(std::unique_ptr<ImageRecord, ImageDeleter>(image)));
}

void ImageDeleter::operator()(ImageRecord* image) const { DestroyImage(image); }

void DestroyImage(ImageRecord* image) {
    if (!image) return;
    // The render-target record is destroyed before the frame textures are released.
    DestroyRenderTarget(image);
    for (gfx::Texture*& t : image->textures) gfx::SafeRelease(t);
    delete image;
}

uint32_t SetImageFrame(uint32_t handle, uint32_t frame) {
    // There is no range check; a frame past the last texture leaves pixel access with no texture
    // to use.
    if (ImageRecord* image = FindImage(handle)) image->currentFrame = frame;
    return handle;
}
