/*
 * Makes images from picture files, memory blocks and sprite sheets, and also blank images, copies,
 * frees and in-place reloads. Each builder takes a record from NewImageRecord, fills its frame
 * textures and sizes, and registers it through FinishNewImage. CopyImage registers through
 * AddImage instead, so the copied hot spot is kept as it is. uExtent and vExtent hold the fraction
 * of the texture that the picture covers.
 */
#include "engine/graphics/images.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/graphics/display_modes.h"
#include "engine/graphics/graphics_state.h"
#include "engine/graphics/image_drawing.h"
#include "engine/graphics/image_internal.h"
#include "engine/graphics/pixel_access.h"
#include "engine/graphics/render_targets.h"
#include "engine/graphics/scene.h"
#include "platform/gfxutil/texture_util.h"
#include "platform/os/files.h"

namespace {

ImageRegistry& Registry() { return gGraphics.images; }
gfx::Device* Device() { return gGraphics.device; }

// The extents divide the picture size by the size of texture level 0, which can be larger. For
// example, a 100-pixel picture in a 128-texel texture gives 0.78125. If there is no texture or no
// level description, the extents are left at 0.
void SetExtentsFromLevel0(ImageRecord* image, float pictureWidth, float pictureHeight) {
    gfx::SurfaceDesc desc{};
    if (image->textures.empty() || !image->textures[0] || gfx::Failed(image->textures[0]->GetLevelDesc(0, &desc)))
        return;
    image->uExtent = pictureWidth / float(desc.width);
    image->vExtent = pictureHeight / float(desc.height);
}

// The one-frame loaders differ only in where the bytes come from and the mip filter.
uint32_t LoadOneFrame(const void* data, size_t size, uint32_t mipFilter) {
    // A missing device, null data or zero size gives 0 before anything is allocated.
    if (!Device() || !data || size == 0) return 0;
    gfxutil::ImageInfo info;
    gfx::Texture* texture = nullptr;
    gfx::Result r = gfxutil::CreateTextureFromFileInMemoryEx(Device(), data, size, gfxutil::kDefault, gfxutil::kDefault,
                                                             0, 0, gGraphics.textureFormat, gfx::kPoolManaged,
                                                             gfxutil::kFilterNone, mipFilter, 0, &info, &texture);
    // A decode failure gives 0 and takes no slot.
    if (gfx::Failed(r)) return 0;
    ImageRecord* image = NewImageRecord(1);
    image->textures[0] = texture;
    // Both the drawn size and the source size come from the decoded picture, not from the texture.
    image->width = image->sourceWidth = float(info.width);
    image->height = image->sourceHeight = float(info.height);
    SetExtentsFromLevel0(image, float(info.width), float(info.height));
    return FinishNewImage(image);
}

uint32_t LoadSheet(const void* data, size_t size, uint32_t sheetMipLevels, uint32_t fw, uint32_t fh, int32_t first,
                   uint32_t n) {
    // A zero frame width or height would leave no cells to cut, so it gives 0 at once.
    if (!Device() || !data || size == 0 || fw == 0 || fh == 0) return 0;
    gfxutil::ImageInfo info;
    gfx::Texture* sheet = nullptr;
    gfx::Result r = gfxutil::CreateTextureFromFileInMemoryEx(
        Device(), data, size, gfxutil::kDefault, gfxutil::kDefault, sheetMipLevels, 0, gGraphics.textureFormat,
        gfx::kPoolManaged, gfxutil::kFilterNone, gfxutil::kFilterNone, 0, &info, &sheet);
    if (gfx::Failed(r)) return 0;
    gfx::Surface* sheetSurface = nullptr;
    sheet->GetSurfaceLevel(0, &sheetSurface);
    // A frame wider than the sheet still gives one column rather than a division by zero.
    uint32_t columns = info.width / fw;
    // The number of rows is not checked; a frame index past the sheet's last row gives a source
    // rectangle below the picture.
    if (columns == 0) columns = 1;
    ImageRecord* image = NewImageRecord(n);
    for (uint32_t i = 0; i < n; ++i) {
        // Cells run left to right, then top to bottom. For example, a 256-wide sheet with fw 64
        // has 4 columns, so frame 5 starts at (64, fh).
        int64_t left = int64_t(fw) * (i % columns), top = int64_t(fh) * (i / columns);
        gfx::Rect src{int32_t(left), int32_t(top), int32_t(left + fw), int32_t(top + fh)};
        gfx::Texture* frame = nullptr;
        if (gfx::Failed(
                gfxutil::CreateTexture(Device(), fw, fh, 1, 0, gGraphics.textureFormat, gfx::kPoolManaged, &frame)))
            continue;
        gfx::Surface* frameSurface = nullptr;
        frame->GetSurfaceLevel(0, &frameSurface);
        gfxutil::LoadSurfaceFromSurface(frameSurface, nullptr, sheetSurface, &src, gfxutil::kFilterNone, 0);
        gfx::SafeRelease(frameSurface);
        image->textures[i] = frame;
    }
    // Each frame was copied into its own texture, so the sheet and its surface are released here.
    gfx::SafeRelease(sheetSurface);
    gfx::SafeRelease(sheet);
    image->width = image->sourceWidth = float(fw);
    image->height = image->sourceHeight = float(fh);
    // first does not choose which cells are cut; it is stored as firstFrame, which FrameTexture
    // adds to each frame number.
    image->firstFrame = first;
    SetExtentsFromLevel0(image, float(fw), float(fh));
    return FinishNewImage(image);
}

bool ReadFile(const String& name, std::vector<uint8_t>& bytes) {
    // An empty file counts the same as a file that cannot be read.
    return os::ReadWholeFile(name.Text(), bytes) && !bytes.empty();
}

// Draws a file over the whole of the current target (the screen or a render target).
void DrawFileAtOrigin(const String& name, uint32_t width, uint32_t height) {
    // The temporary image takes a slot only until it has been drawn.
    uint32_t temp = LoadImageFile(name);
    if (!temp) return;
    SetImageSize(temp, width, height);
    DrawImage(temp, 0, 0, 0);
    FreeImage(temp);
}

}  // namespace

uint32_t LoadImageFile(const String& name) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(name, bytes)) return 0;
    // File loads use a box mip filter, while memory loads use none.
    return LoadOneFrame(bytes.data(), bytes.size(), gfxutil::kFilterBox);
}

uint32_t LoadImageFromMemory(const void* data, uint32_t size) { return LoadOneFrame(data, size, gfxutil::kFilterNone); }

uint32_t LoadSpriteSheetFile(const String& name, uint32_t fw, uint32_t fh, int32_t first, uint32_t n) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(name, bytes)) return 0;
    return LoadSheet(bytes.data(), bytes.size(), gfxutil::kDefault, fw, fh, first, n);
}

uint32_t LoadSpriteSheetFromMemory(const void* data, uint32_t size, uint32_t fw, uint32_t fh, int32_t first,
                                   uint32_t n) {
    // Memory sheets pass 0 for the sheet's mip levels, where the file loader passes kDefault.
    return LoadSheet(data, size, 0, fw, fh, first, n);
}

uint32_t CreateImage(uint32_t w, uint32_t h, uint32_t n) {
    // Zero frames still give a registered record, with no textures.
    if (!Device() || w == 0 || h == 0) return 0;
    ImageRecord* image = NewImageRecord(n);
    for (uint32_t i = 0; i < n; ++i) {
        gfx::Texture* texture = nullptr;
        // A texture that cannot be created leaves its frame null.
        gfxutil::CreateTexture(Device(), w, h, 1, 0, gGraphics.textureFormat, gfx::kPoolManaged, &texture);
        image->textures[i] = texture;
    }
    image->width = float(w);
    image->height = float(h);
    gfx::SurfaceDesc desc{};
    if (n > 0 && image->textures[0] && gfx::Succeeded(image->textures[0]->GetLevelDesc(0, &desc))) {
        // The source size comes from texture level 0, while width and height keep the requested
        // size. The extents map the request onto the possibly larger texture.
        image->sourceWidth = float(desc.width);
        image->sourceHeight = float(desc.height);
        image->uExtent = float(w) / float(desc.width);
        image->vExtent = float(h) / float(desc.height);
    }
    return FinishNewImage(image);
}

uint32_t CopyImage(uint32_t handle) {
    ImageRecord* source = FindImage(handle);
    if (!source || !Device()) return 0;
    // currentFrame is not copied; the copy starts at frame 0.
    ImageRecord* copy = NewImageRecord(source->frameCount);
    copy->width = source->width;
    copy->height = source->height;
    copy->sourceWidth = source->sourceWidth;
    copy->sourceHeight = source->sourceHeight;
    copy->flag = source->flag;
    copy->firstFrame = source->firstFrame;
    copy->uExtent = source->uExtent;
    copy->vExtent = source->vExtent;
    copy->uOrigin = source->uOrigin;
    copy->vOrigin = source->vOrigin;
    copy->hotSpotX = source->hotSpotX;
    copy->hotSpotY = source->hotSpotY;
    copy->color = source->color;
    copy->xScale = source->xScale;
    copy->yScale = source->yScale;
    // Sizes below 1 are raised to 1 so that the texture size is never 0.
    uint32_t w = uint32_t(std::max(source->width, 1.0f)), h = uint32_t(std::max(source->height, 1.0f));
    if (source->renderTarget && !copy->textures.empty()) {
        CreateRenderTarget(copy, w, h);
        // The copy is registered before the pixels move because CopyImageRect works on handles.
        // The source's current frame is reset to 0 as well.
        uint32_t copyHandle = AddImage(copy);
        source->currentFrame = 0;
        copy->currentFrame = 0;
        CopyImageRect(0, 0, int32_t(source->width), int32_t(source->height), 0, 0, handle, copyHandle);
        return copyHandle;
    }
    // A null source frame or a failed texture leaves that frame of the copy null.
    for (uint32_t i = 0; i < source->frameCount; ++i) {
        gfx::Texture* texture = nullptr;
        if (!source->textures[i] || gfx::Failed(gfxutil::CreateTexture(Device(), w, h, 1, 0, gGraphics.textureFormat,
                                                                       gfx::kPoolManaged, &texture)))
            continue;
        gfx::Surface *from = nullptr, *to = nullptr;
        source->textures[i]->GetSurfaceLevel(0, &from);
        texture->GetSurfaceLevel(0, &to);
        gfxutil::LoadSurfaceFromSurface(to, nullptr, from, nullptr, gfxutil::kFilterNone, 0);
        gfx::SafeRelease(from);
        gfx::SafeRelease(to);
        copy->textures[i] = texture;
    }
    return AddImage(copy);
}

void FreeImage(uint32_t handle) {
    ImageRecord* image = FindImage(handle);
    if (!image) return;
    ImageRegistry& reg = Registry();
    // Leaving the target set on a freed image would make later draws go nowhere.
    if (gGraphics.renderTargetActive && gGraphics.currentTarget == handle) SetRenderTarget(kBackBufferHandle);
    // Handles that name no image returned earlier through FindImage.
    reg.slots.Free(handle);
}

void ReloadImage(uint32_t handle, const String& name) {
    if (IsScreenHandle(handle)) {
        if (!Device()) return;
        // A screen handle gets the file stretched over the whole screen size.
        DrawFileAtOrigin(name, GetScreenWidth(), GetScreenHeight());
        // For the front buffer the frame is also ended with EndFrame.
        if (handle == kFrontBufferHandle) EndFrame();
        return;
    }
    ImageRecord* image = FindImage(handle);
    if (!image) return;
    if (image->renderTarget) {
        uint32_t temp = LoadImageFile(name);
        if (!temp) return;
        // The file is stretched to the target's drawn size and drawn between the render-target
        // begin and end calls.
        SetImageSize(temp, uint32_t(image->width), uint32_t(image->height));
        BeginRenderTargetDrawing(image);
        DrawImage(temp, 0, 0, 0);
        EndRenderTargetDrawing(image);
        FreeImage(temp);
        return;
    }
    // An out-of-range current frame leaves the image as it is.
    if (image->currentFrame >= image->textures.size()) return;
    gfx::Texture*& slot = image->textures[image->currentFrame];
    gfx::SafeRelease(slot);
    // Only the texture is swapped; the size fields and extents stay as they were.
    gfxutil::CreateTextureFromFile(Device(), name.Text(), &slot);
}

// Any nonzero flag takes effect only for records registered later through FinishNewImage.
void SetAutoCenterHotSpot(uint8_t flag) { Registry().autoCenter = flag; }

uint32_t GetBackBufferHandle() { return kBackBufferHandle; }
uint32_t GetFrontBufferHandle() { return kFrontBufferHandle; }
