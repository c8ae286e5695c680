/*
 * Gathers adapter 0's display modes over the five back-buffer formats into gGraphics.displayModes,
 * merging modes of equal width, height and bit depth and keeping the highest refresh rate. The
 * index queries go through ModeAt, which returns null past the end, so each reads 0 for a bad
 * index. Screen size comes from the device viewport. Texture memory, scan line and vertical-blank
 * waits ask the device directly, giving 0 or returning when there is none.
 */
#include "engine/graphics/display_modes_internal.h"

#include "engine/graphics/device_setup_internal.h"
#include "engine/graphics/graphics_state.h"

uint32_t FormatBits(gfx::Format format) {
    switch (format) {
    case gfx::kFormatA8R8G8B8:
    case gfx::kFormatX8R8G8B8: return 32;
    case gfx::kFormatR5G6B5:
    case gfx::kFormatX1R5G5B5:
    case gfx::kFormatA1R5G5B5:
    case gfx::kFormatA4R4G4B4: return 16;
    default: return 0;
    }
}

// Linear search. With 800x600 32-bit at 60 Hz listed, an X8R8G8B8 800x600 mode at 75 Hz raises
// that entry to 75 and keeps its A8R8G8B8 format, while an R5G6B5 800x600 mode is appended as a
// 16-bit entry.
void AddDisplayMode(std::vector<gfx::DisplayMode>& list, const gfx::DisplayMode& mode) {
    const uint32_t bits = FormatBits(mode.format);
    for (gfx::DisplayMode& entry : list) {
        if (entry.width == mode.width && entry.height == mode.height && FormatBits(entry.format) == bits) {
            if (mode.refreshRate > entry.refreshRate) entry.refreshRate = mode.refreshRate;
            return;
        }
    }
    list.push_back(mode);
}

void BuildDisplayModeList() {
    GraphicsState& g = gGraphics;
    // Emptied first, so a rebuild never keeps entries from a previous device.
    FreeDisplayModeList();
    if (!g.direct3D) return;
    size_t total = 0;
    // The sum of all per-format counts is an upper bound on the merged list, so one reservation
    // covers every push_back.
    for (gfx::Format format : kBackBufferFormats) total += g.direct3D->GetAdapterModeCount(0, format);
    g.displayModes.reserve(total);
    for (gfx::Format format : kBackBufferFormats) {
        uint32_t count = g.direct3D->GetAdapterModeCount(0, format);
        for (uint32_t i = 0; i < count; ++i) {
            gfx::DisplayMode mode{};
            // A mode that fails to enumerate is skipped.
            if (gfx::Failed(g.direct3D->EnumAdapterModes(0, format, i, &mode))) continue;
            AddDisplayMode(g.displayModes, mode);
        }
    }
    g.displayModeCount = static_cast<uint32_t>(g.displayModes.size());
}

void FreeDisplayModeList() {
    GraphicsState& g = gGraphics;
    g.displayModes.clear();
    // shrink_to_fit gives the capacity back as well as the entries.
    g.displayModes.shrink_to_fit();
    g.displayModeCount = 0;
}

uint32_t GetScreenWidth() { return gGraphics.viewport.width; }
uint32_t GetScreenHeight() { return gGraphics.viewport.height; }
int32_t GetScreenDepth() { return gGraphics.screenDepth; }
uint32_t GetDisplayModeCount() { return gGraphics.displayModeCount; }

namespace {

const gfx::DisplayMode* ModeAt(uint32_t index) {
    const GraphicsState& g = gGraphics;
    // Checks both the count and the vector, so a mismatch between them cannot lead to an
    // out-of-range read.
    if (index >= g.displayModeCount || index >= g.displayModes.size()) return nullptr;
    return &g.displayModes[index];
}

}  // namespace

uint32_t GetDisplayModeWidth(uint32_t index) {
    const gfx::DisplayMode* mode = ModeAt(index);
    return mode ? mode->width : 0;
}

uint32_t GetDisplayModeHeight(uint32_t index) {
    const gfx::DisplayMode* mode = ModeAt(index);
    return mode ? mode->height : 0;
}

uint32_t GetDisplayModeRefreshRate(uint32_t index) {
    const gfx::DisplayMode* mode = ModeAt(index);
    return mode ? mode->refreshRate : 0;
}

uint32_t GetDisplayModeDepth(uint32_t index) {
    const gfx::DisplayMode* mode = ModeAt(index);
    if (!mode) return 0;
    // Unlike FormatBits, A4R4G4B4 reads as 0 here.
    switch (mode->format) {
    case gfx::kFormatA8R8G8B8:
    case gfx::kFormatX8R8G8B8: return 32;
    case gfx::kFormatR5G6B5:
    case gfx::kFormatX1R5G5B5:
    case gfx::kFormatA1R5G5B5: return 16;
    default: return 0;
    }
}

// A depth other than 16 or 32 never matches; any listed mode of that size and depth gives 1.
int32_t IsDisplayModeAvailable(uint32_t width, uint32_t height, uint32_t depth) {
    for (uint32_t i = 0; i < gGraphics.displayModeCount; ++i) {
        const gfx::DisplayMode* mode = ModeAt(i);
        if (!mode || mode->width != width || mode->height != height) continue;
        // A4R4G4B4 is a texture format, never a 16-bit display mode.
        if (depth == 32 && GetDisplayModeDepth(i) == 32) return 1;
        if (depth == 16 && GetDisplayModeDepth(i) == 16) return 1;
    }
    return 0;
}

String GetVideoCardName() { return gGraphics.adapterDescription; }
uint32_t GetInitialTextureMemory() { return gGraphics.initialTextureMemory; }

uint32_t GetAvailableTextureMemory() {
    gfx::Device* device = gGraphics.device;
    return device ? device->GetAvailableTextureMem() : 0;
}

uint32_t GetScanLine() {
    gfx::Device* device = gGraphics.device;
    gfx::RasterStatus status{};
    if (!device || gfx::Failed(device->GetRasterStatus(0, &status))) return 0;
    return status.scanLine;
}

void WaitVerticalBlank(uint32_t count) {
    gfx::Device* device = gGraphics.device;
    if (!device) return;
    gfx::RasterStatus status{};
    // Each count waits for a blank to begin and then to end, polling without sleeping; count 0
    // returns at once, and a failed query returns early.
    for (uint32_t n = 0; n < count; ++n) {
        // A device that cannot report its raster status would hold the loop for ever.
        do {
            if (gfx::Failed(device->GetRasterStatus(0, &status))) return;
        } while (!status.inVBlank);
        do {
            if (gfx::Failed(device->GetRasterStatus(0, &status))) return;
        } while (status.inVBlank);
    }
}
