#pragma once
// Textures made empty or from image files, surface-to-surface copies and saving a surface:
// the image half of the utility layer above the software device.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gfx/device.h"
#include "platform/gfxutil/image_codecs.h"

namespace gfxutil {

// "Default" for sizes and mip levels: the file's size rounded up, the full chain.
constexpr uint32_t kDefault = 0xFFFFFFFFu;
// "Default" format for the file loaders: the first texture format the device accepts of
// A8R8G8B8, A4R4G4B4, A1R5G5B5.
constexpr gfx::Format kFormatFromFile = gfx::kFormatUnknown;

// Filters. kFilterNone copies pixels one to one (the picture is not scaled); kFilterPoint
// scales by nearest texel; kFilterBox averages (mips) and kFilterLinear/kFilterTriangle
// scale bilinearly. kFilterDefault is linear for pictures and box for mips.
constexpr uint32_t kFilterNone = 1;
constexpr uint32_t kFilterPoint = 2;
constexpr uint32_t kFilterLinear = 3;
constexpr uint32_t kFilterTriangle = 4;
constexpr uint32_t kFilterBox = 5;
constexpr uint32_t kFilterDefault = kDefault;

struct ImageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipLevels = 1;
    gfx::Format format = gfx::kFormatUnknown;  // closest device format of the file's pixels
    ImageFileFormat fileFormat = ImageFileFormat::Unknown;
};

// Smallest power of two not below n (1 for 0).
uint32_t RoundUpPowerOfTwo(uint32_t n);

// A texture of at least w by h, `levels` 0 for a full chain. One level keeps the size
// asked for; a texture with mips is rounded up to powers of two.
gfx::Result CreateTexture(gfx::Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                          gfx::Format format, uint32_t pool, gfx::Texture** texture);

// Decodes a BMP, JPEG, PNG or DDS file (recognised from its bytes) into a new texture.
// width/height kDefault (or 0): the file's size (rounded up when mips are made). mipLevels kDefault or 0: a full
// chain. colorKey: 0 for none, else that opaque ARGB colour becomes transparent black.
gfx::Result CreateTextureFromFileInMemoryEx(gfx::Device* device, const void* data, size_t size, uint32_t width,
                                            uint32_t height, uint32_t mipLevels, uint32_t usage, gfx::Format format,
                                            uint32_t pool, uint32_t filter, uint32_t mipFilter, uint32_t colorKey,
                                            ImageInfo* info, gfx::Texture** texture);
gfx::Result CreateTextureFromFileEx(gfx::Device* device, const std::string& path, uint32_t width, uint32_t height,
                                    uint32_t mipLevels, uint32_t usage, gfx::Format format, uint32_t pool,
                                    uint32_t filter, uint32_t mipFilter, uint32_t colorKey, ImageInfo* info,
                                    gfx::Texture** texture);
// Every argument default: the picture is scaled to fill the rounded-up texture.
gfx::Result CreateTextureFromFile(gfx::Device* device, const std::string& path, gfx::Texture** texture);

// Copies srcRect of src into dstRect of dst (null: whole surfaces), converting formats.
// With kFilterNone nothing is scaled: the part of the destination rectangle the source
// does not cover becomes transparent black. Other filters stretch the source to fit.
gfx::Result LoadSurfaceFromSurface(gfx::Surface* dst, const gfx::Rect* dstRect, gfx::Surface* src,
                                   const gfx::Rect* srcRect, uint32_t filter, uint32_t colorKey);

// Writes srcRect of the surface (null: whole) as a file of the given format.
gfx::Result SaveSurfaceToFile(const std::string& path, ImageFileFormat format, gfx::Surface* src,
                              const gfx::Rect* srcRect);

// Reads a whole surface into an ARGB picture, and writes one into a surface at (x, y)
// (clipped). Used by the loaders, the copies and the tests.
bool SurfaceToPicture(gfx::Surface* surface, const gfx::Rect* rect, Picture& out);
bool PictureToSurface(const Picture& pic, gfx::Surface* surface, int32_t x, int32_t y);

}  // namespace gfxutil
