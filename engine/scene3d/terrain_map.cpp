/*
 * Reads a square grey map from bitmap bytes or from a named file into a side x side byte grid. The
 * file is found, read whole and passed to the decoder, which checks format and size and then
 * copies the rows in reverse order.
 */
#include "engine/scene3d/terrain_map.h"

#include "platform/gfxutil/image_codecs.h"
#include "platform/os/files.h"

bool DecodeTerrainMap(const uint8_t* data, size_t size, uint32_t side, std::vector<uint8_t>& out, std::string* why) {
    out.clear();
    // Each failure empties out before setting the reason, so a false return never leaves part of a
    // grid behind.
    auto fail = [&](std::string reason) {
        out.clear();
        if (why) *why = std::move(reason);
        return false;
    };
    gfxutil::Picture picture;
    if (!data || gfxutil::DetectImageFormat(data, size) != gfxutil::ImageFileFormat::Bmp ||
        !gfxutil::DecodeBmp(data, size, picture))
        return fail("not a readable bitmap");
    if (picture.width != side || picture.height != side)
        return fail(std::to_string(picture.width) + "x" + std::to_string(picture.height) + " pixels, not " +
                    std::to_string(side) + "x" + std::to_string(side));
    out.resize(size_t(side) * side);
    for (uint32_t z = 0; z < side; ++z) {
        // Grid row z reads picture row side - 1 - z; with side 4, grid row 0 reads picture row 3.
        const uint32_t* row = picture.Row(side - 1 - z);
        uint8_t* dst = out.data() + size_t(z) * side;
        // The cast keeps only the low byte of each 32-bit pixel.
        for (uint32_t x = 0; x < side; ++x) dst[x] = uint8_t(row[x]);
    }
    return true;
}

bool ReadTerrainMap(const std::string& path, uint32_t side, std::vector<uint8_t>& out, std::string* why) {
    out.clear();
    std::string found = os::FindExistingPath(path);
    std::vector<uint8_t> bytes;
    // A missing file and a failed read give the same reason, and the decoder is never reached.
    if (found.empty() || !os::ReadWholeFile(found, bytes)) {
        if (why) *why = "cannot be read";
        return false;
    }
    return DecodeTerrainMap(bytes.data(), bytes.size(), side, out, why);
}
