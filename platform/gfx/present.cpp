// Showing the back buffer: picks the renderer or the window-surface path once per window,
// and keeps unpaced screens to the display's refresh where present itself does not wait.

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/gfx/present.h"
#include "platform/os/clock.h"
#include "platform/os/window.h"

namespace gfx {

struct Presenter {
    SDL_Window* window = nullptr;
    uint32_t windowId = 0;
    GpuPresenter* gpu = nullptr;
    SurfacePresenter* surface = nullptr;
    bool keepsToRefresh = false;
    bool unseen = false;  // a headless driver's window: nothing would ever show the picture
    RefreshPacer pacer;
};

namespace {

// No display to keep to and no card to use: the window exists only in memory.
bool HeadlessVideo() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

bool gShowHeadless = false;
bool gPaceHeadless = true;

// A headless window's buffer is read by no one, unless SDL is asked to save its frames.
bool UnseenWindow() {
    return HeadlessVideo() && !gShowHeadless && !SDL_GetHintBoolean("SDL_VIDEO_DUMMY_SAVE_FRAMES", SDL_FALSE);
}

// A graphics card's device node. Without one, any OpenGL there is runs on the processor, and
// merely trying it costs start-up time and tens of megabytes.
bool GraphicsCardPresent() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return std::filesystem::exists("/dev/nvidia0", ec);
}

}  // namespace

bool ForcedPresentPath(PresentPath* path) {
    const char* v = std::getenv("KESTRIX_PRESENT");
    if (!v) return false;
    if (std::strcmp(v, "gpu") == 0)
        *path = PresentPath::kGpu;
    else if (std::strcmp(v, "surface") == 0)
        *path = PresentPath::kSurface;
    else
        return false;
    return true;
}

int64_t RefreshPeriodNs(SDL_Window* window) {
    constexpr int64_t kSecond = 1000000000;
    SDL_DisplayMode mode{};
    int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return kSecond / mode.refresh_rate;
    return kSecond / 60;
}

void RefreshPacer::WaitTurn() {
    int64_t now = os::Nanoseconds();
    if (next != 0 && now < next) {
        os::SleepUntil(next);
        next += periodNs;  // on the refresh grid, so the rate does not drift
    } else {
        next = now + periodNs;  // late or first: the grid starts again from this picture
    }
}

Presenter* CreatePresenter(os::Window* window, bool vsync) {
    SDL_Window* sdl = window ? os::SdlWindowOf(window) : nullptr;
    if (!sdl) return nullptr;
    PresentPath forced = PresentPath::kGpu;
    bool isForced = ForcedPresentPath(&forced);
    GpuPresenter* gpu = nullptr;
    SurfacePresenter* surface = nullptr;
    if (isForced && forced == PresentPath::kGpu) {
        gpu = CreateGpuPresenter(sdl, vsync, true);
    } else if (!isForced && (SDL_GetRenderer(sdl) || (!HeadlessVideo() && GraphicsCardPresent()))) {
        gpu = CreateGpuPresenter(sdl, vsync, false);  // kept only where it is real hardware
    }
    if (!gpu) surface = CreateSurfacePresenter(sdl);
    if (!gpu && !surface) gpu = CreateGpuPresenter(sdl, vsync, true);
    if (!gpu && !surface) return nullptr;  // headless without a window buffer: nothing to show
    auto* p = new Presenter;
    p->window = sdl;
    p->windowId = SDL_GetWindowID(sdl);
    p->gpu = gpu;
    p->surface = surface;
    p->keepsToRefresh = !GpuWaitsForRefresh(gpu) && (gPaceHeadless || !HeadlessVideo());
    p->unseen = UnseenWindow();
    p->pacer.periodNs = RefreshPeriodNs(sdl);
    return p;
}

void DestroyPresenter(Presenter* p) {
    if (!p) return;
    bool windowAlive = SDL_GetWindowFromID(p->windowId) == p->window;
    DestroyGpuPresenter(p->gpu, windowAlive);
    DestroySurfacePresenter(p->surface);
    delete p;
}

void PresentRows(Presenter* p, const PictureRows& picture) {
    if (!p || !picture.pixels || picture.width == 0 || picture.height == 0) return;
    if (SDL_GetWindowFromID(p->windowId) != p->window) return;
    // Screens without a frame wait of their own (the intro, the pictures) are paced by the
    // presents; where those do not wait for a display, the clock keeps them to its refresh,
    // headless drivers included, so that no screen spins a core.
    if (p->keepsToRefresh) p->pacer.WaitTurn();
    if (p->unseen) return;
    if (p->gpu)
        GpuShow(p->gpu, picture);
    else
        SurfaceShow(p->surface, picture);
}

void PresentPicture(Presenter* p, const uint32_t* argb, uint32_t width, uint32_t height, bool unchanged) {
    PresentRows(
        p, PictureRows{reinterpret_cast<const uint8_t*>(argb), int32_t(width * 4), width, height, false, unchanged});
}

PresentPath PathOf(const Presenter* p) { return p && p->gpu ? PresentPath::kGpu : PresentPath::kSurface; }

namespace test {

void ShowHeadlessWindows(bool on) { gShowHeadless = on; }

void PaceHeadlessPresents(bool on) { gPaceHeadless = on; }

uint64_t WindowPicturesCopied(Presenter* p) { return p ? SurfaceShows(p->surface) : 0; }

bool ReadWindowPicture(Presenter* p, std::vector<uint32_t>* argb, int* width, int* height) {
    if (!p) return false;
    return p->gpu ? GpuReadPicture(p->gpu, argb, width, height) : SurfaceReadPicture(p->surface, argb, width, height);
}

}  // namespace test

}  // namespace gfx
