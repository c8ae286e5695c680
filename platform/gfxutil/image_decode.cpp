/*
 * Recognises image files by their leading bytes and sends each one to the matching decoder. A
 * failed or unrecognised decode leaves an empty picture. WriteWholeFile writes a buffer to a path
 * and deletes whatever it has written if any write step fails.
 */
#include <cstdio>

#include "platform/gfxutil/image_codecs.h"

namespace gfxutil {

ImageFileFormat DetectImageFormat(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (!p || size < 4) return ImageFileFormat::Unknown;
    // Only four signature bytes are compared, but fewer than eight bytes cannot be a PNG.
    if (size >= 8 && p[0] == 0x89 && p[1] == 'P' && p[2] == 'N' && p[3] == 'G') return ImageFileFormat::Png;
    if (p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return ImageFileFormat::Jpeg;
    if (p[0] == 'D' && p[1] == 'D' && p[2] == 'S' && p[3] == ' ') return ImageFileFormat::Dds;
    // BMP has only a two-byte signature, so it is tested last.
    if (p[0] == 'B' && p[1] == 'M') return ImageFileFormat::Bmp;
    return ImageFileFormat::Unknown;
}

bool DecodeImage(const void* data, size_t size, Picture& out) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    switch (DetectImageFormat(data, size)) {
    case ImageFileFormat::Png: return DecodePng(p, size, out);
    case ImageFileFormat::Jpeg: return DecodeJpeg(p, size, out);
    case ImageFileFormat::Dds: return DecodeDds(p, size, out);
    case ImageFileFormat::Bmp: return DecodeBmp(p, size, out);
    default: out = Picture(); return false;
    }
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose is checked too, because buffered bytes reach the file only when it is closed.
    ok = (std::fclose(f) == 0) && ok;
    // A partial file is never left behind.
    if (!ok) std::remove(path.c_str());
    return ok;
}

}  // namespace gfxutil
