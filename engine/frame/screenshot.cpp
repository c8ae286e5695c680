/*
 * Builds numbered file names from a base name and saves the back buffer under the first unused
 * one, either at screen size or scaled to a chosen size through a render-target image.
 */
#include "engine/frame/screenshot.h"

#include <cstdio>
#include <string>

#include "engine/graphics/display_modes.h"
#include "engine/graphics/image_drawing.h"
#include "engine/graphics/images.h"
#include "engine/graphics/pixel_access.h"
#include "engine/util/file_paths.h"

String NextScreenshotName(const String& base) {
    std::string text = base.Text();
    // The extension starts at the first dot of the file's own name: a folder in front of it
    // (a player's folder under ~/.local) may hold dots of its own.
    size_t nameStart = text.rfind('/');
    // The '.' is searched for only after the last '/', so "shots/shot.png" splits into the stem
    // "shots/shot" and the extension ".png".
    size_t dot = text.find('.', nameStart == std::string::npos ? 0 : nameStart + 1);
    std::string stem = dot == std::string::npos ? text : text.substr(0, dot);
    std::string extension = dot == std::string::npos ? ".bmp" : text.substr(dot);
    // Numbers are padded to at least four digits and grow past 9999; the loop ends only when
    // GetFileType reports 0 for a candidate.
    for (int64_t n = 0;; ++n) {
        char number[24];
        std::snprintf(number, sizeof number, "%04lld", static_cast<long long>(n));
        String candidate((stem + number + extension).c_str());
        if (GetFileType(candidate) == 0) return candidate;
    }
}

void SaveScreenshot(const String& base) { SaveImageToFile(GetBackBufferHandle(), NextScreenshotName(base)); }

void SaveScaledScreenshot(const String& base, uint32_t width, uint32_t height) {
    uint32_t target = CreateRenderTargetImage(width, height);
    uint32_t full = CreateImage(GetScreenWidth(), GetScreenHeight(), 1);
    String name = NextScreenshotName(base);
    SetImageFrame(full, 0);
    // The back buffer is first copied at full size into a plain image, whose size is then set to
    // the target so that drawing it scales.
    CopyImageRect(0, 0, int32_t(GetScreenWidth()), int32_t(GetScreenHeight()), 0, 0, GetBackBufferHandle(), full);
    SetImageSize(full, width, height);
    SetImageFrame(target, 0);
    SetRenderTarget(target);
    DrawImage(full, 0, 0, 0);
    // The back buffer is made the render target again before saving, so later drawing does not
    // land in the image freed below.
    SetRenderTarget(GetBackBufferHandle());
    SaveImageToFile(target, name);
    FreeImage(full);
    FreeImage(target);
}
