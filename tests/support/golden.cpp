/*
 * Reads the engine's back buffer into a Picture and compares it with PNG golden files through
 * libpng's simplified API. BackBufferPicture copies the whole buffer through the device test hooks
 * and then crops it. MatchesGolden rewrites the golden from the picture when KX_UPDATE_GOLDENS is
 * exactly "1"; otherwise it reads the golden with ReadPng and compares pixels under a mask.
 */
#include "tests/support/golden.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include <png.h>

#include "engine/frame/engine_state.h"
#include "platform/gfx/device.h"
#include "tests/support/temp_dir.h"

namespace kxtest {

namespace {

// Deleter for FilePtr, so the file ReadPng opens is closed on every return path.
struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

bool UpdateRequested() {
    const char* value = std::getenv("KX_UPDATE_GOLDENS");
    // Only the exact value "1" counts; "true" or "yes" leave comparison mode on.
    return value && std::string(value) == "1";
}

std::string Hex(uint32_t v) {
    char text[16];
    // Always eight hex digits, so 255 prints as 0x000000FF and mismatch lines stay aligned.
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

}  // namespace

Picture BackBufferPicture(int x, int y, int width, int height) {
    Picture picture;
    gfx::Device* device = gEngine.graphics.device;
    uint32_t bufferWidth = 0, bufferHeight = 0;
    // The result is an empty picture, 0 by 0 with no pixels, when there is no device, when the
    // read fails or when the rectangle lies outside the buffer.
    if (!device || !gfx::test::BackBufferSize(device, &bufferWidth, &bufferHeight)) return picture;
    std::vector<uint32_t> whole(static_cast<size_t>(bufferWidth) * bufferHeight);
    if (!gfx::test::ReadBackBuffer(device, whole.data(), bufferWidth, bufferHeight)) return picture;
    // Checked against the real buffer size. On an 800 by 600 buffer, x = 790 with width 20 reaches
    // 810 and gives an empty picture.
    if (x < 0 || y < 0 || width < 0 || height < 0 || uint32_t(x + width) > bufferWidth ||
        uint32_t(y + height) > bufferHeight) {
        return picture;
    }
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            // Row-major copy: the destination row stride is the rectangle width and the source
            // stride is the full buffer width.
            picture.pixels[size_t(row) * width + col] = whole[size_t(y + row) * bufferWidth + x + col];
        }
    }
    return picture;
}

bool ReadPng(const std::string& path, Picture& out) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, file.get())) return false;
    image.format = PNG_FORMAT_BGRA;  // little-endian BGRA bytes are ARGB 32-bit words
    // One 32-bit word per pixel matches the 4-byte BGRA format, so width × height words hold the
    // image. Row stride 0 lets libpng use that packed stride.
    std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels = std::move(pixels);
    return true;
}

bool WritePng(const std::string& path, const Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_BGRA;
    // Writes the ARGB words as BGRA bytes with a packed stride, the same layout ReadPng asks for,
    // so a written file reads back to the same words.
    return png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr) != 0;
}

::testing::AssertionResult MatchesGolden(const Picture& actual, const std::string& name, bool compareAlpha) {
    std::string path = DataFile(name);
    // In update mode nothing is compared: the golden is written and the assertion succeeds,
    // failing only when the file cannot be written.
    if (UpdateRequested()) {
        std::error_code ec;
        // Errors from creating the directory are swallowed here; a missing directory then shows up
        // as the write failure below.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        Picture written = actual;
        if (!compareAlpha) {
            // Forces full alpha, so a picture whose alpha is ignored is stored opaque rather than
            // with whatever the buffer held, such as 0 in an X8 format.
            for (uint32_t& p : written.pixels) p |= 0xFF000000u;
        }
        if (!WritePng(path, written)) {
            return ::testing::AssertionFailure() << "cannot write golden " << path;
        }
        return ::testing::AssertionSuccess() << "golden written: " << path;
    }

    Picture expected;
    if (!ReadPng(path, expected)) {
        return ::testing::AssertionFailure() << "cannot read golden " << path << " (KX_UPDATE_GOLDENS=1 writes it)";
    }
    if (expected.width != actual.width || expected.height != actual.height) {
        return ::testing::AssertionFailure() << name << ": size " << actual.width << "x" << actual.height
                                             << ", golden is " << expected.width << "x" << expected.height;
    }
    // Without compareAlpha the top byte is masked off on both sides, so 0x00123456 and 0xFF123456
    // are equal.
    const uint32_t mask = compareAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
    int differing = 0;
    std::ostringstream detail;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            uint32_t a = actual.at(x, y) & mask;
            uint32_t e = expected.at(x, y) & mask;
            if (a == e) continue;
            // Only the first 8 differences, in row order, go into the message, while the count
            // covers all of them.
            if (differing < 8) {
                detail << "\n  (" << x << ", " << y << "): " << Hex(a) << ", golden " << Hex(e);
            }
            ++differing;
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ" << detail.str();
}

}  // namespace kxtest
