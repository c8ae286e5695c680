/*
 * Reads, writes and copies pixels of images and the screen, and saves them to files. An image
 * without a render target is locked in place at level 0 of its current frame. The screen handles
 * and render-target images share a single lock copy: LockImage fills it from a readable surface,
 * the locked-pixel calls work on it, and UnlockImage draws it back and frees it. The locked-pixel
 * calls need a LockImage on the same handle first. ReadPixel and the rectangle copies lock or copy
 * surfaces per call.
 */
#include "engine/graphics/pixel_access.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/graphics/display_modes.h"
#include "engine/graphics/graphics_state.h"
#include "engine/graphics/image_drawing.h"
#include "engine/graphics/image_internal.h"
#include "engine/graphics/images.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/render_targets.h"
#include "engine/graphics/scene.h"
#include "platform/bytes.h"
#include "platform/gfxutil/texture_util.h"

namespace {

gfx::Device* Device() { return gGraphics.device; }
ImageRecord*& LockCopy() { return gGraphics.images.lockCopy; }

void FreeLockCopy() {
    // The copy is unlocked before it is destroyed. Because the registry's own pointer is taken by
    // reference, setting it to null clears the registry field.
    if (ImageRecord*& copy = LockCopy()) {
        if (copy->lockBits && !copy->textures.empty() && copy->textures[0]) copy->textures[0]->UnlockRect(0);
        DestroyImage(copy);
        copy = nullptr;
    }
}

gfx::Texture* CurrentTexture(ImageRecord* image) {
    // SetImageFrame does not range-check, so this index check is what keeps lookups inside the
    // frame list.
    if (!image || image->currentFrame >= image->textures.size()) return nullptr;
    return image->textures[image->currentFrame];
}

// Bounds for later texel access come from the texture's level 0, not from the image's drawn size.
// On failure the record's lock fields keep their old values.
bool LockLevel0(gfx::Texture* texture, ImageRecord* into) {
    gfx::SurfaceDesc desc{};
    gfx::LockedRect locked{0, nullptr};
    if (!texture || gfx::Failed(texture->GetLevelDesc(0, &desc)) ||
        gfx::Failed(texture->LockRect(0, &locked, nullptr, 0)))
        return false;
    into->lockPitch = locked.pitch;
    into->lockBits = locked.bits;
    into->lockWidth = desc.width;
    into->lockHeight = desc.height;
    into->lockFormat = desc.format;
    return true;
}

void ClearLock(ImageRecord* image) {
    // The size and format stay set, but a null lockBits is enough for LockedTexel to refuse every
    // access.
    image->lockBits = nullptr;
    image->lockPitch = 0;
}

// The record whose lock fields a locked-pixel call uses.
ImageRecord* LockedRecord(uint32_t handle) {
    // The screen and render-target handles resolve to the same lock copy, whichever handle was
    // locked.
    if (IsScreenHandle(handle)) return LockCopy();
    ImageRecord* image = FindImage(handle);
    if (image && image->renderTarget) return LockCopy();
    return image;
}

// Address of texel (x, y) of a locked record, or null outside the locked picture.
uint8_t* LockedTexel(ImageRecord* r, int32_t x, int32_t y, int bytes) {
    // Example: with a pitch of 512, texel (3, 2) at 4 bytes lies 2*512 + 3*4 = 1036 bytes in. The
    // products are computed in 64 bits.
    if (!r || !r->lockBits || x < 0 || y < 0 || uint32_t(x) >= r->lockWidth || uint32_t(y) >= r->lockHeight)
        return nullptr;
    return static_cast<uint8_t*>(r->lockBits) + int64_t(y) * r->lockPitch + int64_t(x) * bytes;
}

// A 16-bit texel of a locked record; false outside the locked picture.
bool ReadTexel16(ImageRecord* r, int32_t x, int32_t y, uint16_t& v) {
    const uint8_t* p = LockedTexel(r, x, y, 2);
    if (p) std::memcpy(&v, p, 2);
    return p != nullptr;
}

void WriteTexel16(ImageRecord* r, int32_t x, int32_t y, uint16_t v) {
    if (uint8_t* p = LockedTexel(r, x, y, 2)) std::memcpy(p, &v, 2);
}

gfxutil::ImageFileFormat FormatFromName(const String& name) {
    std::string upper = name.Text();
    // Upper-casing makes the match case-insensitive. The match is a substring test in the order
    // BMP, DDS, JPG, PNG, so "a.png.bmp" gives Bmp and ".JPEG" gives Unknown.
    for (char& c : upper) c = bytes::UpperAscii(c);
    if (upper.find(".BMP") != std::string::npos) return gfxutil::ImageFileFormat::Bmp;
    if (upper.find(".DDS") != std::string::npos) return gfxutil::ImageFileFormat::Dds;
    if (upper.find(".JPG") != std::string::npos) return gfxutil::ImageFileFormat::Jpeg;
    if (upper.find(".PNG") != std::string::npos) return gfxutil::ImageFileFormat::Png;
    return gfxutil::ImageFileFormat::Unknown;
}

}  // namespace

// The surface behind a handle, for reading; the caller releases it. The screen is copied
// into system memory; an image gives level 0 of its current frame.
gfx::Surface* GetHandleSurface(uint32_t handle) {
    gfx::Device* device = Device();
    if (!device) return nullptr;
    gfx::Surface* result = nullptr;
    // The back buffer is copied through GetRenderTargetData into a system-memory surface of the
    // same size and format, so it can be locked for reading.
    if (handle == kBackBufferHandle) {
        gfx::Surface* back = nullptr;
        gfx::SurfaceDesc desc{};
        if (gfx::Failed(device->GetBackBuffer(0, 0, 0, &back)) || !back) return nullptr;
        back->GetDesc(&desc);
        if (gfx::Succeeded(device->CreateOffscreenPlainSurface(desc.width, desc.height, desc.format,
                                                               gfx::kPoolSystemMem, &result)))
            device->GetRenderTargetData(back, result);
        gfx::SafeRelease(back);
        return result;
    }
    if (handle == kFrontBufferHandle) {
        // The device keeps the last presented picture; a window's frame is not part of it.
        gfx::Surface* back = nullptr;
        gfx::SurfaceDesc desc{};
        if (gfx::Failed(device->GetBackBuffer(0, 0, 0, &back)) || !back) return nullptr;
        back->GetDesc(&desc);
        gfx::SafeRelease(back);
        // The front-buffer copy is made at the back buffer's size, in A8R8G8B8.
        if (gfx::Succeeded(device->CreateOffscreenPlainSurface(desc.width, desc.height, gfx::kFormatA8R8G8B8,
                                                               gfx::kPoolSystemMem, &result)))
            device->GetFrontBufferData(0, result);
        return result;
    }
    gfx::Texture* texture = CurrentTexture(FindImage(handle));
    // For an image, the result is level 0 of its current frame; an unknown handle or a missing
    // frame gives null.
    if (texture) texture->GetSurfaceLevel(0, &result);
    return result;
}

void LockImage(uint32_t handle) {
    gfx::Device* device = Device();
    if (!device) return;
    ImageRecord* image = FindImage(handle);
    if (image && !image->renderTarget) {
        // A plain image is locked in place, without any copy.
        LockLevel0(CurrentTexture(image), image);
        return;
    }
    // A handle that names nothing returns before FreeLockCopy, so an existing lock copy survives.
    if (!image && !IsScreenHandle(handle)) return;
    // Only one copy can exist; an earlier screen or render-target lock is dropped without being
    // drawn back.
    FreeLockCopy();
    // A render target's size is raised to at least 1; the screen's size comes from the display
    // mode.
    uint32_t w = image ? uint32_t(std::max(image->width, 1.0f)) : GetScreenWidth();
    uint32_t h = image ? uint32_t(std::max(image->height, 1.0f)) : GetScreenHeight();
    gfx::Surface* surface = GetHandleSurface(handle);
    if (!surface) return;
    gfx::Texture* texture = nullptr;
    if (gfx::Failed(gfxutil::CreateTexture(device, w, h, 1, 0, gGraphics.textureFormat, gfx::kPoolManaged, &texture))) {
        gfx::SafeRelease(surface);
        return;
    }
    ImageRecord* copy = NewImageRecord(1);
    copy->textures[0] = texture;
    gfx::SurfaceDesc desc{};
    texture->GetLevelDesc(0, &desc);
    copy->width = copy->sourceWidth = float(w);
    copy->height = copy->sourceHeight = float(h);
    // The extents let UnlockImage draw back only the w by h part of a texture that may be larger.
    copy->uExtent = float(w) / float(desc.width);
    copy->vExtent = float(h) / float(desc.height);
    gfx::Surface* level0 = nullptr;
    texture->GetSurfaceLevel(0, &level0);
    gfxutil::LoadSurfaceFromSurface(level0, nullptr, surface, nullptr, gfxutil::kFilterNone, 0);
    gfx::SafeRelease(level0);
    gfx::SafeRelease(surface);
    LockLevel0(texture, copy);
    LockCopy() = copy;
}

void UnlockImage(uint32_t handle) {
    ImageRecord* image = FindImage(handle);
    if (image && !image->renderTarget) {
        if (gfx::Texture* texture = CurrentTexture(image)) {
            // Unlocking is done only if the lock succeeded; ClearLock runs either way.
            if (image->lockBits) texture->UnlockRect(0);
        }
        ClearLock(image);
        return;
    }
    ImageRecord* copy = LockCopy();
    // No copy, or a handle that names nothing, means there is nothing to draw back.
    if (!copy || (!image && !IsScreenHandle(handle))) return;
    gfx::Texture* texture = copy->textures[0];
    if (copy->lockBits) texture->UnlockRect(0);
    ClearLock(copy);
    if (image) {
        BeginRenderTargetDrawing(image);
        // The quad spans the target's drawn size, and its texture coordinates stop at the copy's
        // extents so that padding texels are not drawn.
        DrawTexturedQuad(texture, 0.0f, 0.0f, image->width, image->height, 0.0f, 0.0f, copy->uExtent, copy->vExtent,
                         0xFFFFFFFFu);
        EndRenderTargetDrawing(image);
    } else {
        // The screen copy is drawn inside a scene across the full screen size.
        BeginScene();
        DrawTexturedQuad(texture, 0.0f, 0.0f, float(GetScreenWidth()), float(GetScreenHeight()), 0.0f, 0.0f,
                         copy->uExtent, copy->vExtent, 0xFFFFFFFFu);
    }
    FreeLockCopy();
}

void WriteLockedPixel(int32_t x, int32_t y, uint32_t argb, uint32_t handle) {
    ImageRecord* r = LockedRecord(handle);
    if (!r) return;
    // Formats other than the three below are ignored, as are coordinates outside the locked
    // picture.
    switch (r->lockFormat) {
    case gfx::kFormatA8R8G8B8:
        // The 32-bit value is stored in native byte order, unchanged.
        if (uint8_t* p = LockedTexel(r, x, y, 4)) std::memcpy(p, &argb, 4);
        break;
    case gfx::kFormatA1R5G5B5:
        // Each channel keeps its top 5 bits, and the alpha bit is set when any alpha is present.
        // For example, 0xFF8040C0 becomes 0xC118.
        WriteTexel16(r, x, y,
                     uint16_t(((argb >> 3) & 0x1F) | (((argb >> 11) & 0x1F) << 5) | (((argb >> 19) & 0x1F) << 10) |
                              (argb > 0x00FFFFFFu ? 0x8000 : 0)));
        break;
    case gfx::kFormatA4R4G4B4:
        // Each channel keeps its top 4 bits. For example, 0xF08040C0 becomes 0xF84C.
        WriteTexel16(r, x, y,
                     uint16_t(((argb >> 4) & 0xF) | (((argb >> 12) & 0xF) << 4) | (((argb >> 20) & 0xF) << 8) |
                              ((argb >> 28) << 12)));
        break;
    default: break;
    }
}

uint32_t ReadLockedPixel(int32_t x, int32_t y, uint32_t handle) {
    ImageRecord* r = LockedRecord(handle);
    // Coordinates outside the locked picture and unsupported formats both give 0, the same value
    // as transparent black.
    if (!r) return 0;
    switch (r->lockFormat) {
    case gfx::kFormatA8R8G8B8:
        if (const uint8_t* p = LockedTexel(r, x, y, 4)) {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        return 0;
    case gfx::kFormatA1R5G5B5: {
        uint16_t v;
        if (!ReadTexel16(r, x, y, v)) return 0;
        return uint32_t(v & 0x1F) << 3 | uint32_t((v >> 5) & 0x1F) << 11 | uint32_t((v >> 10) & 0x1F) << 19 |
               ((v & 0x8000) ? 0x01000000u : 0);
    }
    case gfx::kFormatA4R4G4B4: {
        uint16_t v;
        if (!ReadTexel16(r, x, y, v)) return 0;
        // Each 4-bit field moves to the top of its byte. For example, 0xF84C reads back as
        // 0xF08040C0.
        return uint32_t(v & 0xF) << 4 | uint32_t((v >> 4) & 0xF) << 12 | uint32_t((v >> 8) & 0xF) << 20 |
               uint32_t(v >> 12) << 28;
    }
    default: return 0;
    }
}

void CopyLockedPixel(int32_t sx, int32_t sy, uint32_t source, int32_t tx, int32_t ty, uint32_t target) {
    // Both handles must be locked. When both are screen or render-target handles, source and
    // target are the same lock copy.
    WriteLockedPixel(tx, ty, ReadLockedPixel(sx, sy, source), target);
}

uint32_t ReadPixel(int32_t x, int32_t y, uint32_t handle) {
    if (!IsScreenHandle(handle)) {
        if (!FindImage(handle)) return 0;
        // Each call locks and unlocks the image. For a render target, that means copying the whole
        // picture out and drawing it back for one pixel.
        LockImage(handle);
        uint32_t v = ReadLockedPixel(x, y, handle);
        UnlockImage(handle);
        return v;
    }
    gfx::Surface* surface = GetHandleSurface(handle);
    if (!surface) return 0;
    gfx::SurfaceDesc desc{};
    surface->GetDesc(&desc);
    uint32_t result = 0;
    gfx::LockedRect locked{0, nullptr};
    int bytes = gfx::BytesPerPixel(desc.format);
    // A format with an unknown pixel size, a point outside the surface, or a failed lock all give
    // 0.
    if (bytes && x >= 0 && y >= 0 && uint32_t(x) < desc.width && uint32_t(y) < desc.height &&
        gfx::Succeeded(surface->LockRect(&locked, nullptr, 0))) {
        const uint8_t* p = static_cast<const uint8_t*>(locked.bits) + int64_t(y) * locked.pitch + int64_t(x) * bytes;
        uint32_t v = 0;
        std::memcpy(&v, p, size_t(bytes));
        switch (desc.format) {
        case gfx::kFormatR5G6B5:
            // 5-6-5 fields go to the top of each byte, and alpha is forced opaque. For example,
            // 0xFFFF gives 0xFFF8FCF8.
            result = (v & 0x1F) << 3 | ((v >> 5) & 0x3F) << 10 | (v >> 11) << 19 | 0xFF000000u;
            break;
        case gfx::kFormatX1R5G5B5:
        case gfx::kFormatA1R5G5B5:
            result = (v & 0x1F) << 3 | ((v >> 5) & 0x1F) << 11 | ((v >> 10) & 0x1F) << 19 | 0xFF000000u;
            break;
        case gfx::kFormatA8R8G8B8:
        case gfx::kFormatX8R8G8B8: result = v | 0xFF000000u; break;
        default: result = gfx::PixelToArgb(desc.format, p) | 0xFF000000u; break;
        }
        surface->UnlockRect();
    }
    gfx::SafeRelease(surface);
    return result;
}

// The colour is always read from the back buffer.
void PickDrawColor(int32_t x, int32_t y) { SetDrawColorValue(ReadPixel(x, y, kBackBufferHandle)); }

void PlotPixel(int32_t x, int32_t y, uint32_t argb, uint32_t target) {
    // The target stays set to target after the point has been drawn.
    SetRenderTarget(target);
    SetDrawColorValue(argb);
    DrawPoint(x, y);
}

void CopyPixel(int32_t sx, int32_t sy, uint32_t source, int32_t tx, int32_t ty, uint32_t target) {
    PlotPixel(tx, ty, ReadPixel(sx, sy, source), target);
}

void CopyImageRect(int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t tx, int32_t ty, uint32_t source,
                   uint32_t target) {
    ImageRecord* from = FindImage(source);
    ImageRecord* to = FindImage(target);
    auto copySurfaces = [&](gfx::Surface* src, gfx::Surface* dst) {
        if (!src || !dst || w <= 0 || h <= 0) return;
        // The right and bottom edges are exclusive: sx + w and sy + h. The sums are formed in 64
        // bits before narrowing.
        gfx::Rect s{sx, sy, int32_t(int64_t(sx) + w), int32_t(int64_t(sy) + h)};
        gfx::Rect d{tx, ty, int32_t(int64_t(tx) + w), int32_t(int64_t(ty) + h)};
        gfxutil::LoadSurfaceFromSurface(dst, &d, src, &s, gfxutil::kFilterNone, 0);
    };
    if (from && to) {
        // The size is cut to the smallest of the request and both images. For example, w 500 with
        // widths 256 and 128 gives 128.
        w = std::min({w, int32_t(from->width), int32_t(to->width)});
        h = std::min({h, int32_t(from->height), int32_t(to->height)});
        if (to->renderTarget) {
            uint32_t previous = gGraphics.currentTarget;
            SetRenderTarget(target);
            // A render target is drawn into rather than copied, and the earlier target is restored
            // afterwards.
            DrawImagePart(source, tx, ty, sx, sy, w, h, int32_t(from->currentFrame));
            SetRenderTarget(previous);
            return;
        }
        gfx::Surface *src = nullptr, *dst = nullptr;
        if (gfx::Texture* t = CurrentTexture(from)) t->GetSurfaceLevel(0, &src);
        if (gfx::Texture* t = CurrentTexture(to)) t->GetSurfaceLevel(0, &dst);
        // Plain images copy between level 0 of their current frames without filtering.
        copySurfaces(src, dst);
        gfx::SafeRelease(src);
        gfx::SafeRelease(dst);
    } else if (from && IsScreenHandle(target)) {
        w = std::min(w, int32_t(from->width));
        h = std::min(h, int32_t(from->height));
        // Drawing onto the screen uses DrawImagePart into the current target.
        DrawImagePart(source, tx, ty, sx, sy, w, h, int32_t(from->currentFrame));
    } else if (IsScreenHandle(source) && to) {
        w = std::min(w, int32_t(to->width));
        h = std::min(h, int32_t(to->height));
        // Reading from the screen goes through its system-memory copy. Other pairs, such as screen
        // to screen or unknown handles, do nothing.
        gfx::Surface* src = GetHandleSurface(source);
        gfx::Surface* dst = nullptr;
        if (gfx::Texture* t = CurrentTexture(to)) t->GetSurfaceLevel(0, &dst);
        copySurfaces(src, dst);
        gfx::SafeRelease(src);
        gfx::SafeRelease(dst);
    }
}

void GrabImage(uint32_t handle, int32_t x, int32_t y, uint32_t frame) {
    // The frame is set first so that the grab lands in the frame that was asked for.
    SetImageFrame(handle, frame);
    ImageRecord* image = FindImage(handle);
    if (!image) return;
    // The rectangle at (x, y) on the back buffer, of the image's size, is copied to the image's
    // top-left corner.
    CopyImageRect(x, y, int32_t(image->width), int32_t(image->height), 0, 0, kBackBufferHandle, handle);
}

void CopyPixelsToImage(uint32_t handle, const void* data, uint32_t frame) {
    ImageRecord* image = FindImage(handle);
    if (!image || !data || frame >= image->textures.size() || !image->textures[frame]) return;
    gfx::Texture* texture = image->textures[frame];
    gfx::SurfaceDesc desc{};
    gfx::LockedRect locked{0, nullptr};
    if (gfx::Failed(texture->GetLevelDesc(0, &desc)) || gfx::Failed(texture->LockRect(0, &locked, nullptr, 0))) return;
    // data is read as sourceWidth by sourceHeight 32-bit values. The copy is clipped to the
    // texture, so a 100-wide source in a 128-wide texture copies 100 values into each row.
    uint32_t w = uint32_t(std::max(image->sourceWidth, 0.0f)), h = uint32_t(std::max(image->sourceHeight, 0.0f));
    uint8_t* bits = static_cast<uint8_t*>(locked.bits);
    // The data's rows lie back to back; the texture's are `pitch` bytes apart, and the device
    // pads them, so the copy goes row by row (and never past the locked texture).
    const uint32_t* src = static_cast<const uint32_t*>(data);
    const uint32_t rows = std::min(h, desc.height), cols = std::min(w, desc.width);
    const bool direct = desc.format == gfx::kFormatA8R8G8B8 || desc.format == gfx::kFormatX8R8G8B8;
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* row = bits + size_t(y) * locked.pitch;
        if (direct)
            std::memcpy(row, src + size_t(y) * w, size_t(cols) * 4);
        else  // 16-bit textures: the same 32-bit rows, converted texel by texel
            gfx::RowFromArgb(desc.format, src + size_t(y) * w, row, cols);
    }
    texture->UnlockRect(0);
}

void SaveImageToFile(uint32_t handle, const String& name) {
    gfxutil::ImageFileFormat format = FormatFromName(name);
    // A name with no known extension saves nothing.
    if (format == gfxutil::ImageFileFormat::Unknown) return;
    gfx::Surface* surface = GetHandleSurface(handle);
    if (!surface) return;
    // For a screen handle, the saved surface is the system-memory copy; for an image, it is level
    // 0 of the current frame.
    gfxutil::SaveSurfaceToFile(name.Text(), format, surface, nullptr);
    gfx::SafeRelease(surface);
}

void SaveImage(uint32_t handle, const String& name, uint32_t frame) {
    // SetImageFrame returns the handle unchanged, so screen handles pass through; with no matching
    // image, the frame setting changes nothing.
    SaveImageToFile(SetImageFrame(handle, frame), name);
}
