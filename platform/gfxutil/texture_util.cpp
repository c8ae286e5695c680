/*
 * Moves pixels between device surfaces, Picture buffers and image files. SurfaceToPicture and
 * PictureToSurface convert rows between a surface's format and ARGB words, and the loaders build
 * on them. A file is decoded into a Picture, optionally colour-keyed, resampled to the texture's
 * top level and box-filtered down each mip level. LoadSurfaceFromSurface and SaveSurfaceToFile go
 * from a surface to a Picture and on to another surface or an encoded file. Resampling and halving
 * work on each 8-bit channel of the ARGB words.
 */
#include "platform/gfxutil/texture_util.h"

#include <algorithm>
#include <cstring>

namespace gfxutil {
namespace {

// Decides whether a saved BMP or PNG keeps its alpha channel.
bool HasAlpha(gfx::Format f) {
    return f == gfx::kFormatA8R8G8B8 || f == gfx::kFormatA1R5G5B5 || f == gfx::kFormatA4R4G4B4;
}

// Bilinear resampling with texel centres aligned, for the filtered loaders.
void Resample(const Picture& src, Picture& dst, bool nearest) {
    for (uint32_t y = 0; y < dst.height; ++y) {
        // Maps destination texel centres onto source coordinates: halving 4 texels to 2 gives fy
        // 0.5 and 2.5, so each output texel blends two source texels equally.
        float fy = (y + 0.5f) * src.height / dst.height - 0.5f;
        for (uint32_t x = 0; x < dst.width; ++x) {
            float fx = (x + 0.5f) * src.width / dst.width - 0.5f;
            if (nearest) {
                // Rounds to the nearest source texel, clamped to the edges of the source.
                uint32_t sx = std::min<uint32_t>(uint32_t(std::max(0.0f, fx + 0.5f)), src.width - 1);
                uint32_t sy = std::min<uint32_t>(uint32_t(std::max(0.0f, fy + 0.5f)), src.height - 1);
                dst.Row(y)[x] = src.Row(sy)[sx];
                continue;
            }
            // Clamping keeps both sample positions inside the source, so edge texels repeat
            // instead of reading outside.
            float cx = std::clamp(fx, 0.0f, float(src.width - 1)), cy = std::clamp(fy, 0.0f, float(src.height - 1));
            uint32_t x0 = uint32_t(cx), y0 = uint32_t(cy);
            uint32_t x1 = std::min(x0 + 1, src.width - 1), y1 = std::min(y0 + 1, src.height - 1);
            float ax = cx - x0, ay = cy - y0;
            uint32_t c00 = src.Row(y0)[x0], c10 = src.Row(y0)[x1], c01 = src.Row(y1)[x0], c11 = src.Row(y1)[x1];
            uint32_t out = 0;
            // Each of the four channels (blue, green, red, alpha from the low byte up) is
            // interpolated separately and rounded.
            for (int s = 0; s < 32; s += 8) {
                float top = ((c00 >> s) & 0xFF) * (1 - ax) + ((c10 >> s) & 0xFF) * ax;
                float bottom = ((c01 >> s) & 0xFF) * (1 - ax) + ((c11 >> s) & 0xFF) * ax;
                out |= uint32_t(top * (1 - ay) + bottom * ay + 0.5f) << s;
            }
            dst.Row(y)[x] = out;
        }
    }
}

// One mip step down: each texel is the average of the (up to) 2x2 texels above it.
void BoxHalve(const Picture& src, Picture& dst) {
    for (uint32_t y = 0; y < dst.height; ++y) {
        // On an odd-sized source, the last row or column is clamped and so counted twice.
        uint32_t y0 = std::min(2 * y, src.height - 1), y1 = std::min(2 * y + 1, src.height - 1);
        for (uint32_t x = 0; x < dst.width; ++x) {
            uint32_t x0 = std::min(2 * x, src.width - 1), x1 = std::min(2 * x + 1, src.width - 1);
            uint32_t c[4] = {src.Row(y0)[x0], src.Row(y0)[x1], src.Row(y1)[x0], src.Row(y1)[x1]};
            uint32_t out = 0;
            for (int s = 0; s < 32; s += 8) {
                // Starting at 2 rounds the quarter to nearest: channel values 1, 2, 2, 2 give
                // (2+7)/4 = 2; the largest sum, 4*255+2, still divides to 255.
                uint32_t sum = 2;
                for (uint32_t v : c) sum += (v >> s) & 0xFF;
                out |= (sum / 4) << s;
            }
            dst.Row(y)[x] = out;
        }
    }
}

bool ClipRect(const gfx::Rect* r, uint32_t w, uint32_t h, gfx::Rect& out) {
    // A null rect means the whole w-by-h area; the result is clipped to it, and false means
    // nothing is left.
    out = r ? *r : gfx::Rect{0, 0, int32_t(w), int32_t(h)};
    out.left = std::max(out.left, 0);
    out.top = std::max(out.top, 0);
    out.right = std::min<int64_t>(out.right, w);
    out.bottom = std::min<int64_t>(out.bottom, h);
    return out.left < out.right && out.top < out.bottom;
}

}  // namespace

// Gives the smallest power of two not below n: 0 and 1 give 1, and 300 gives 512; anything above
// 2^31 stops at 2^31.
uint32_t RoundUpPowerOfTwo(uint32_t n) {
    uint32_t p = 1;
    while (p < n && p < 0x80000000u) p <<= 1;
    return p;
}

gfx::Result CreateTexture(gfx::Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                          gfx::Format format, uint32_t pool, gfx::Texture** texture) {
    if (!texture) return gfx::kErrInvalidArg;
    *texture = nullptr;
    if (!device) return gfx::kErrInvalidCall;
    // A width of 0 or kDefault means 256.
    if (width == 0 || width == kDefault) width = 256;
    if (height == 0 || height == kDefault) height = 256;
    // The limit is checked before rounding; it is 16384, itself a power of two, so rounding cannot
    // push past it.
    if (width > kMaxImageSide || height > kMaxImageSide) return gfx::kErrInvalidArg;
    if (levels == kDefault) levels = 0;
    // Like hardware with conditional non-power-of-two support: a single level keeps its
    // size, a mip chain needs powers of two.
    if (levels != 1) {
        // A 300x200 request with a mip chain becomes 512x256.
        width = RoundUpPowerOfTwo(width);
        height = RoundUpPowerOfTwo(height);
    }
    return device->CreateTexture(width, height, levels, usage, format, pool, texture);
}

bool SurfaceToPicture(gfx::Surface* surface, const gfx::Rect* rect, Picture& out) {
    out = Picture();
    if (!surface) return false;
    gfx::Rect r;
    if (!ClipRect(rect, surface->Width(), surface->Height(), r)) return false;
    if (!out.Allocate(uint32_t(r.right - r.left), uint32_t(r.bottom - r.top))) return false;
    gfx::Format f = surface->GetFormat();
    int bpp = gfx::BytesPerPixel(f);
    const uint8_t* bits = surface->Bits();
    // Surfaces without a CPU-side pixel pointer, or with a zero pixel size, are refused, leaving
    // out empty.
    if (!bits || bpp == 0) {
        out = Picture();
        return false;
    }
    // Each row starts r.top + y rows down by the surface pitch and r.left pixels in.
    for (uint32_t y = 0; y < out.height; ++y)
        gfx::RowToArgb(f, bits + size_t(r.top + y) * surface->Pitch() + size_t(r.left) * bpp, out.Row(y), out.width);
    return true;
}

bool PictureToSurface(const Picture& pic, gfx::Surface* surface, int32_t x, int32_t y) {
    if (!surface || pic.pixels.empty()) return false;
    // This is the picture's rectangle on the surface, with the right and bottom edges held to
    // INT32_MAX so that large offsets cannot wrap.
    gfx::Rect r{x, y, int32_t(std::min<int64_t>(int64_t(x) + pic.width, INT32_MAX)),
                int32_t(std::min<int64_t>(int64_t(y) + pic.height, INT32_MAX))};
    gfx::Rect c;
    // Having no overlap with the surface is not a failure: nothing is written and true is
    // returned.
    if (!ClipRect(&r, surface->Width(), surface->Height(), c)) return true;
    gfx::Format f = surface->GetFormat();
    int bpp = gfx::BytesPerPixel(f);
    // Writing through a lock tells the device the pixels changed (it keeps converted
    // copies of 16-bit textures); a surface someone else holds locked is written directly.
    gfx::LockedRect locked{0, nullptr};
    bool ownLock = gfx::Succeeded(surface->LockRect(&locked, nullptr, 0)) && locked.bits;
    uint8_t* bits = ownLock ? static_cast<uint8_t*>(locked.bits) : surface->Bits();
    int32_t pitch = ownLock ? locked.pitch : surface->Pitch();
    if (bits && bpp != 0) {
        // Picture coordinates are surface coordinates minus the offset: for a picture drawn at x =
        // -3, surface column 0 takes picture column 3.
        for (int32_t row = c.top; row < c.bottom; ++row)
            gfx::RowFromArgb(f, pic.Row(uint32_t(row - y)) + (c.left - x),
                             bits + size_t(row) * pitch + size_t(c.left) * bpp, size_t(c.right - c.left));
    }
    if (ownLock) surface->UnlockRect();
    return bits && bpp != 0;
}

gfx::Result CreateTextureFromFileInMemoryEx(gfx::Device* device, const void* data, size_t size, uint32_t width,
                                            uint32_t height, uint32_t mipLevels, uint32_t usage, gfx::Format format,
                                            uint32_t pool, uint32_t filter, uint32_t mipFilter, uint32_t colorKey,
                                            ImageInfo* info, gfx::Texture** texture) {
    if (!texture) return gfx::kErrInvalidArg;
    *texture = nullptr;
    if (!device || !data || size == 0) return gfx::kErrInvalidCall;
    Picture pic;
    // DecodeImage picks the decoder; any bytes that cannot be decoded end the load here.
    if (!DecodeImage(data, size, pic)) return gfx::kErrInvalidCall;
    // Texels equal to colorKey in every channel, alpha included, become 0, transparent black.
    if (colorKey)
        for (uint32_t& c : pic.pixels)
            if ((c | 0xFF000000) == (colorKey | 0xFF000000) && (c >> 24) == (colorKey >> 24)) c = 0;
    // info reports the decoded picture rather than the texture: its size, one level, and A8R8G8B8
    // whatever texture format is chosen.
    if (info) {
        info->width = pic.width;
        info->height = pic.height;
        info->mipLevels = 1;
        info->fileFormat = DetectImageFormat(data, size);
        info->format = gfx::kFormatA8R8G8B8;
    }
    // A width or height of 0 or kDefault takes the picture's size, which CreateTexture may still
    // round up.
    uint32_t w = (width == 0 || width == kDefault) ? pic.width : width;
    uint32_t h = (height == 0 || height == kDefault) ? pic.height : height;
    uint32_t levels = mipLevels == kDefault ? 0 : mipLevels;

    gfx::Texture* tex = nullptr;
    gfx::Result r = gfx::kErrFail;
    if (format == kFormatFromFile) {
        // With the format taken from the file, the first of these that the device accepts is used;
        // if none is accepted, the last failure is returned.
        for (gfx::Format f : {gfx::kFormatA8R8G8B8, gfx::kFormatA4R4G4B4, gfx::kFormatA1R5G5B5}) {
            r = CreateTexture(device, w, h, levels, usage, f, pool, &tex);
            if (gfx::Succeeded(r)) break;
        }
    } else {
        r = CreateTexture(device, w, h, levels, usage, format, pool, &tex);
    }
    if (gfx::Failed(r)) return r;

    gfx::SurfaceDesc desc;
    // Level 0's real size can differ from w and h after power-of-two rounding, so later steps
    // compare against it.
    tex->GetLevelDesc(0, &desc);
    // When unscaled, the picture is copied at its own size, cropped or padded, instead of
    // resampled.
    const bool unscaled = filter == kFilterNone || (pic.width == desc.width && pic.height == desc.height);
    const bool makeMips = mipFilter != kFilterNone && tex->GetLevelCount() > 1;
    gfx::Surface* surface = nullptr;
    Picture level;
    if (unscaled && !makeMips) {
        // The common load: the picture straight into the top-left corner; the device's new
        // texture is already transparent black around it.
        tex->GetSurfaceLevel(0, &surface);
        PictureToSurface(pic, surface, 0, 0);
        gfx::SafeRelease(surface);
        *texture = tex;
        return gfx::kOk;
    }
    if (!level.Allocate(desc.width, desc.height)) {
        tex->Release();
        return gfx::kErrOutOfMemory;
    }
    // Without scaling, the picture goes into the top-left corner of a zeroed level and is cut at
    // its right and bottom edges when it is larger.
    if (unscaled) {
        uint32_t cw = std::min(pic.width, desc.width), ch = std::min(pic.height, desc.height);
        for (uint32_t y = 0; y < ch; ++y) std::memcpy(level.Row(y), pic.Row(y), cw * 4);
    } else {
        Resample(pic, level, filter == kFilterPoint);
    }
    tex->GetSurfaceLevel(0, &surface);
    PictureToSurface(level, surface, 0, 0);
    gfx::SafeRelease(surface);

    // Each level is halved from the one before; a level that cannot be allocated stops the chain,
    // and the lower levels stay as the device created them.
    if (makeMips) {
        for (uint32_t i = 1; i < tex->GetLevelCount(); ++i) {
            tex->GetLevelDesc(i, &desc);
            Picture smaller;
            if (!smaller.Allocate(desc.width, desc.height)) break;
            BoxHalve(level, smaller);
            tex->GetSurfaceLevel(i, &surface);
            PictureToSurface(smaller, surface, 0, 0);
            gfx::SafeRelease(surface);
            level = std::move(smaller);
        }
    }
    *texture = tex;
    return gfx::kOk;
}

gfx::Result CreateTextureFromFileEx(gfx::Device* device, const std::string& path, uint32_t width, uint32_t height,
                                    uint32_t mipLevels, uint32_t usage, gfx::Format format, uint32_t pool,
                                    uint32_t filter, uint32_t mipFilter, uint32_t colorKey, ImageInfo* info,
                                    gfx::Texture** texture) {
    if (texture) *texture = nullptr;
    std::vector<uint8_t> bytes;
    // An unreadable or empty file is refused before any decoding.
    if (!os::ReadWholeFile(path, bytes) || bytes.empty()) return gfx::kErrInvalidCall;
    return CreateTextureFromFileInMemoryEx(device, bytes.data(), bytes.size(), width, height, mipLevels, usage, format,
                                           pool, filter, mipFilter, colorKey, info, texture);
}

gfx::Result CreateTextureFromFile(gfx::Device* device, const std::string& path, gfx::Texture** texture) {
    // The defaults take the picture's size, rounded up to powers of two for a full mip chain, in
    // the managed pool with no colour key; a 300x200 picture gets a 512x256 texture.
    return CreateTextureFromFileEx(device, path, kDefault, kDefault, kDefault, 0, kFormatFromFile, gfx::kPoolManaged,
                                   kFilterDefault, kFilterDefault, 0, nullptr, texture);
}

gfx::Result LoadSurfaceFromSurface(gfx::Surface* dst, const gfx::Rect* dstRect, gfx::Surface* src,
                                   const gfx::Rect* srcRect, uint32_t filter, uint32_t colorKey) {
    if (!dst || !src) return gfx::kErrInvalidCall;
    gfx::Rect d = dstRect ? *dstRect : gfx::Rect{0, 0, int32_t(dst->Width()), int32_t(dst->Height())};
    gfx::Rect s = srcRect ? *srcRect : gfx::Rect{0, 0, int32_t(src->Width()), int32_t(src->Height())};
    // Empty or inverted rectangles are argument errors; both sizes must also pass the picture
    // limits.
    if (d.right <= d.left || d.bottom <= d.top || s.right <= s.left || s.bottom <= s.top) return gfx::kErrInvalidArg;
    uint64_t dw = uint64_t(int64_t(d.right) - d.left), dh = uint64_t(int64_t(d.bottom) - d.top);
    if (!ImageSizeAllowed(dw, dh)) return gfx::kErrInvalidArg;
    // Source pixels outside the source surface read as transparent black.
    Picture source;
    uint64_t sw = uint64_t(int64_t(s.right) - s.left), sh = uint64_t(int64_t(s.bottom) - s.top);
    if (!ImageSizeAllowed(sw, sh) || !source.Allocate(sw, sh)) return gfx::kErrInvalidArg;
    Picture inside;
    gfx::Rect clipped;
    // Only the part of the source rectangle that lies on the source surface is read and copied at
    // its offset inside source; the rest stays 0.
    if (ClipRect(&s, src->Width(), src->Height(), clipped) && SurfaceToPicture(src, &clipped, inside)) {
        for (uint32_t y = 0; y < inside.height; ++y)
            std::memcpy(source.Row(uint32_t(clipped.top - s.top) + y) + (clipped.left - s.left), inside.Row(y),
                        inside.width * 4);
    }
    if (colorKey)
        for (uint32_t& c : source.pixels)
            if (c == colorKey) c = 0;
    Picture out;
    out.Allocate(dw, dh);
    // Without a filter, or at equal sizes, the top-left overlap is copied unscaled.
    if (filter == kFilterNone || (sw == dw && sh == dh)) {
        uint32_t cw = uint32_t(std::min(sw, dw)), ch = uint32_t(std::min(sh, dh));
        for (uint32_t y = 0; y < ch; ++y) std::memcpy(out.Row(y), source.Row(y), cw * 4);
    } else {
        Resample(source, out, filter == kFilterPoint);
    }
    // PictureToSurface clips to dst, so a destination rectangle hanging off the surface is written
    // only where it overlaps.
    PictureToSurface(out, dst, d.left, d.top);
    return gfx::kOk;
}

gfx::Result SaveSurfaceToFile(const std::string& path, ImageFileFormat format, gfx::Surface* src,
                              const gfx::Rect* srcRect) {
    Picture pic;
    if (!SurfaceToPicture(src, srcRect, pic)) return gfx::kErrInvalidCall;
    gfx::Format f = src->GetFormat();
    std::vector<uint8_t> bytes;
    bool ok = false;
    switch (format) {
    // BMP and PNG keep alpha only when the surface format has an alpha channel; JPEG is written at
    // quality 90, and DDS receives the surface format itself.
    case ImageFileFormat::Bmp: ok = EncodeBmp(pic, HasAlpha(f), bytes); break;
    case ImageFileFormat::Png: ok = EncodePng(pic, HasAlpha(f), bytes); break;
    case ImageFileFormat::Jpeg: ok = EncodeJpeg(pic, 90, bytes); break;
    case ImageFileFormat::Dds: ok = EncodeDds(pic, f, bytes); break;
    default: break;
    }
    if (!ok || !WriteWholeFile(path, bytes)) return gfx::kErrInvalidCall;
    return gfx::kOk;
}

}  // namespace gfxutil
