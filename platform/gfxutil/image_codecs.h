#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfxutil/picture.h"
#include "platform/os/files.h"

namespace gfxutil {

enum class ImageFileFormat { Unknown, Bmp, Jpeg, Png, Dds };

// Recognises the format from the first bytes; the file name plays no part.
ImageFileFormat DetectImageFormat(const void* data, size_t size);

// Each decoder returns false (and leaves `out` empty) for anything it cannot read whole.
bool DecodeBmp(const uint8_t* data, size_t size, Picture& out);
bool DecodeDds(const uint8_t* data, size_t size, Picture& out);
bool DecodePng(const uint8_t* data, size_t size, Picture& out);
bool DecodeJpeg(const uint8_t* data, size_t size, Picture& out);
bool DecodeImage(const void* data, size_t size, Picture& out);

// Encoders write into `out`. `hasAlpha` says whether the alpha bytes carry information;
// without it, formats that can drop alpha do (BMP 24-bit, PNG RGB).
bool EncodeBmp(const Picture& pic, bool hasAlpha, std::vector<uint8_t>& out);
bool EncodePng(const Picture& pic, bool hasAlpha, std::vector<uint8_t>& out);
bool EncodeJpeg(const Picture& pic, int quality, std::vector<uint8_t>& out);
// DDS keeps the pixel format: `format` is one of the device's format codes (21 to 26).
bool EncodeDds(const Picture& pic, uint32_t format, std::vector<uint8_t>& out);

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data);

}  // namespace gfxutil
