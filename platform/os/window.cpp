/*
 * Runs a single engine-facing window on top of SDL. Window classes bind names to procedures, and
 * CreateWindow looks the class up, starts video, turns the engine's outer rectangle and style into
 * an SDL window and makes it current. The window keeps a back-buffer size apart from its real
 * size; FitLetterbox fits that buffer into the window with the aspect kept, and the coordinate
 * helpers convert positions through it. Fixed frame figures keep AdjustWindowRect and
 * CreateWindow's inset consistent.
 */
#include "platform/os/window.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/os/last_error.h"
#include "platform/os/messages.h"
#include "platform/os/sdl_error.h"
#include "platform/os/window_internal.h"

namespace os {

namespace {

// Classes are stored by value under their name; a duplicate name keeps the first registration.
std::map<std::string, WindowClass> gClasses;
// Holds the most recently created window; DestroyWindow clears it only when that same window is
// destroyed.
Window* gWindow = nullptr;

// Frame figures of a classic dialog-framed window; the window manager draws the real
// decorations, these only make the engine's outer-size arithmetic come out as it expects.
constexpr int kDialogFrame = 3;
constexpr int kCaption = 23;
constexpr int kMenu = 20;

bool WantsWindowed() {
    const char* v = std::getenv("KESTRIX_WINDOWED");
    // Only the exact value 1 asks for a window; any other value leaves full screen as requested.
    return v && std::strcmp(v, "1") == 0;
}

bool HasCaption(uint32_t style) { return (style & kStyleCaption) == kStyleCaption; }

// Drivers that show nothing on any screen.
bool HeadlessDriver(const char* name) {
    return std::strcmp(name, "dummy") == 0 || std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "evdev") == 0;
}

// Whether SDL_VIDEODRIVER (a name or a comma-separated list) names the driver.
bool DriverRequested(const char* name) {
    const char* wanted = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!wanted) return false;
    // Commas go round the whole list and round the name, so only a whole entry matches:
    // "X11,Dummy" becomes ",x11,dummy," and contains ",dummy,".
    std::string list = std::string(",") + wanted + ",";
    for (char& c : list) c = char(std::tolower(static_cast<unsigned char>(c)));
    return list.find(std::string(",") + name + ",") != std::string::npos;
}

constexpr const char* kNoDisplay =
    "no display to show the window on: set DISPLAY or WAYLAND_DISPLAY to the display to use";

}  // namespace

bool EnsureVideo() {
    // Once video has started, whether here or elsewhere, nothing is set again; this is why
    // CreateWindow repeats the quit hint.
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // Closing the window is a close message for the engine, not a quit of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The engine tells minimising from switching away itself; a full-screen game
    // that loses focus is minimised, as the player expects.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const char* x = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // When a display is named or a driver is forced, SDL's own reason is kept; with neither
        // set, the message about naming a display is kept instead.
        if ((x && *x) || (wayland && *wayland) || SDL_GetHint(SDL_HINT_VIDEODRIVER))
            SetLastSdlError("cannot start the window system");
        else
            SetLastError(kNoDisplay);
        return false;
    }
    // A program nobody can see would run on for ever: the headless drivers only when asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && HeadlessDriver(driver) && !DriverRequested(driver)) {
        // The subsystem is shut down again, so no window opens on the headless driver and a later
        // call tries again from the start.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SetLastError(kNoDisplay);
        return false;
    }
    return true;
}

// Both a name and a procedure are required; the reason for any refusal is kept as the last error.
bool RegisterWindowClass(const WindowClass& windowClass) {
    if (!windowClass.name || !windowClass.proc) {
        SetLastError("a window class needs a name and a procedure");
        return false;
    }
    if (gClasses.emplace(windowClass.name, windowClass).second) return true;
    SetLastError(std::string("window class \"") + windowClass.name + "\" is registered already");
    return false;
}

bool UnregisterWindowClass(const char* name) {
    if (!name) return false;
    return gClasses.erase(name) > 0;
}

Window* CreateWindow(const WindowParams& p) {
    if (!p.className) return nullptr;
    auto cls = gClasses.find(p.className);
    if (cls == gClasses.end()) {
        SetLastError(std::string("no window class \"") + p.className + "\"");
        return nullptr;
    }
    if (!EnsureVideo()) return nullptr;
    // Again here: the window system may have been started by someone else first.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");

    // Full screen needs a popup style whose caption bits are not both set, and no KESTRIX_WINDOWED
    // override.
    bool fullScreen = !HasCaption(p.style) && (p.style & kStylePopup) && !WantsWindowed();
    int bw = p.backBufferWidth > 0 ? p.backBufferWidth : p.width;
    int bh = p.backBufferHeight > 0 ? p.backBufferHeight : p.height;
    int x, y, w, h;
    // Example: a 640 by 480 outer rectangle at 0,0 gives a 634 by 451 client area at 3,26.
    if (HasCaption(p.style)) {
        w = p.width - 2 * kDialogFrame;
        h = p.height - kCaption - 2 * kDialogFrame;
        x = p.x + kDialogFrame;
        y = p.y + kCaption + kDialogFrame;
    } else if (fullScreen) {
        w = p.width;
        h = p.height;
        x = y = SDL_WINDOWPOS_UNDEFINED;
    } else {
        // A full-screen request turned into a window: the picture's own size, centred.
        w = bw;
        h = bh;
        x = y = SDL_WINDOWPOS_CENTERED;
    }
    // Sizes are kept at 1 or more, for a rectangle smaller than the frame.
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if (fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (p.exStyle & kExStyleTopmost && fullScreen) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    SDL_Window* sdl = SDL_CreateWindow(p.title ? p.title : "", x, y, w, h, flags);
    if (!sdl) {
        SetLastSdlError("cannot create the window");
        return nullptr;
    }

    Window* window = new Window;
    window->sdl = sdl;
    window->id = SDL_GetWindowID(sdl);
    window->proc = cls->second.proc;
    window->className = p.className;
    // When neither a back-buffer size nor an outer size was given, the buffer takes the clamped
    // window size.
    window->bufferWidth = bw > 0 ? bw : w;
    window->bufferHeight = bh > 0 ? bh : h;
    window->fullScreen = fullScreen;
    // A second window replaces the current one; the earlier window is not destroyed here.
    gWindow = window;
    SetWindowIconDefault(window);
    return window;
}

void SetWindowTeardown(Window* window, WindowTeardown teardown, void* data) {
    if (!window) return;
    window->teardown = teardown;
    window->teardownData = data;
}

void DestroyWindow(Window* window) {
    if (!window) return;
    // The teardown is cleared before it runs, so a DestroyWindow reached from inside it does not
    // call it a second time.
    if (window->teardown) {
        WindowTeardown teardown = window->teardown;
        window->teardown = nullptr;
        teardown(window, window->teardownData);
    }
    ForgetWindow(window);
    if (window->sdl) SDL_DestroyWindow(window->sdl);
    if (gWindow == window) gWindow = nullptr;
    delete window;
}

Window* CurrentWindow() { return gWindow; }

void ShowWindow(Window* window, int showCommand) {
    if (!window) return;
    switch (showCommand) {
    case 0: SDL_HideWindow(window->sdl); break;
    case 2:
    case 6:
    case 7:
        SDL_ShowWindow(window->sdl);
        SDL_MinimizeWindow(window->sdl);
        break;
    case 3:
        SDL_ShowWindow(window->sdl);
        SDL_MaximizeWindow(window->sdl);
        break;
    default:
        SDL_ShowWindow(window->sdl);
        SDL_RaiseWindow(window->sdl);
        break;
    }
}

void UpdateWindow(Window* window) {
    if (window) SendMessage(window, kMsgPaint, 0, 0);
}

void SetWindowTitle(Window* window, const char* title) {
    if (window) SDL_SetWindowTitle(window->sdl, title ? title : "");
}

bool SetWindowIconPixels(Window* window, const uint32_t* argb, int width, int height) {
    if (!window || !argb || width < 1 || height < 1) return false;
    // The pitch is width times 4 bytes: rows are packed 32-bit pixels with no padding.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32, width * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return false;
    SDL_SetWindowIcon(window->sdl, surface);
    SDL_FreeSurface(surface);
    return true;
}

void SetWindowIconDefault(Window* window) {
    // The program's own icon: a small dark-blue square with a light cross-hair.
    uint32_t pixels[32 * 32];
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The cross-hair is the two centre columns and rows; the ring holds pixels whose
            // squared distance from 15,15 is within 11 of 100, so 22,22 (49 plus 49) lies on it.
            bool line = x == 15 || x == 16 || y == 15 || y == 16;
            bool ring = std::abs((x - 15) * (x - 15) + (y - 15) * (y - 15) - 100) < 12;
            pixels[y * 32 + x] = line || ring ? 0xFFE0F0FFu : 0xFF102040u;
        }
    SetWindowIconPixels(window, pixels, 32, 32);
}

SDL_Window* SdlWindowOf(Window* window) { return window ? window->sdl : nullptr; }

bool IsMinimised(Window* window) { return window && window->minimised; }

uint32_t MinimiseCount(Window* window) { return window ? window->minimiseCount : 0; }

bool IsFullScreen(Window* window) { return window && window->fullScreen; }

void SetFullScreen(Window* window, bool fullScreen) {
    // Nothing changes, the flag included, when the state already matches or SDL refuses the
    // switch.
    if (!window || window->fullScreen == fullScreen) return;
    if (fullScreen) {
        if (SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
    } else {
        if (SDL_SetWindowFullscreen(window->sdl, 0) != 0) return;
        // Leaving full screen sizes the window to the back buffer and centres it, as CreateWindow
        // does for a full-screen request turned into a window.
        SDL_SetWindowSize(window->sdl, window->bufferWidth, window->bufferHeight);
        SDL_SetWindowPosition(window->sdl, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    window->fullScreen = fullScreen;
}

void SetBackBufferSize(Window* window, int width, int height) {
    if (!window || width < 1 || height < 1) return;
    window->bufferWidth = width;
    window->bufferHeight = height;
}

void GetBackBufferSize(Window* window, int* width, int* height) {
    *width = window ? window->bufferWidth : 0;
    *height = window ? window->bufferHeight : 0;
}

Letterbox FitLetterbox(int outputWidth, int outputHeight, int bufferWidth, int bufferHeight) {
    Letterbox box;
    // Any size below 1 gives an all-zero box.
    if (outputWidth < 1 || outputHeight < 1 || bufferWidth < 1 || bufferHeight < 1) return box;
    // Compare the two aspect ratios by cross-multiplying so that an exact fit has no bar.
    int64_t lhs = int64_t(outputWidth) * bufferHeight;
    int64_t rhs = int64_t(outputHeight) * bufferWidth;
    if (lhs >= rhs) {  // output wider: bars left and right
        box.height = outputHeight;
        box.width = int(rhs / bufferHeight);
    } else {  // output taller: bars top and bottom
        box.width = outputWidth;
        box.height = int(lhs / bufferWidth);
    }
    box.x = (outputWidth - box.width) / 2;
    box.y = (outputHeight - box.height) / 2;
    return box;
}

Letterbox WindowLetterbox(Window* window) {
    if (!window) return {};
    int w = 0, h = 0;
    SDL_GetWindowSize(window->sdl, &w, &h);
    return FitLetterbox(w, h, window->bufferWidth, window->bufferHeight);
}

void WindowToBackBuffer(Window* window, int windowX, int windowY, int* x, int* y) {
    *x = *y = 0;
    if (!window) return;
    Letterbox box = WindowLetterbox(window);
    if (box.width < 1 || box.height < 1) return;
    // With that box, window x 240 maps to 0, and 1679 maps to 1439 times 640 over 1440, which
    // truncates to 639; x 0, inside the bar, gives -106, clamped to 0.
    int64_t bx = (int64_t(windowX) - box.x) * window->bufferWidth / box.width;
    int64_t by = (int64_t(windowY) - box.y) * window->bufferHeight / box.height;
    *x = int(std::clamp<int64_t>(bx, 0, window->bufferWidth - 1));
    *y = int(std::clamp<int64_t>(by, 0, window->bufferHeight - 1));
}

void BackBufferToWindow(Window* window, int x, int y, int* windowX, int* windowY) {
    *windowX = *windowY = 0;
    if (!window || window->bufferWidth < 1 || window->bufferHeight < 1) return;
    Letterbox box = WindowLetterbox(window);
    // The first window pixel whose position maps back onto this back-buffer pixel, so
    // that a round trip lands on the same pixel.
    auto first = [](int64_t v, int64_t out, int64_t buffer) {
        // This is ceiling division: buffer pixel 1 in the 1440-wide box gives 1440 plus 639 over
        // 640, which is 3, so window x is 243 and maps back to 1; rounding down to 2 would map
        // back to 0. A negative product already rounds up, since integer division truncates toward
        // zero.
        int64_t n = v * out;
        return n >= 0 ? (n + buffer - 1) / buffer : n / buffer;
    };
    *windowX = box.x + int(first(x, box.width, window->bufferWidth));
    *windowY = box.y + int(first(y, box.height, window->bufferHeight));
}

int GetSystemMetric(Metric metric) {
    switch (metric) {
    case Metric::DialogFrameX:
    case Metric::DialogFrameY: return kDialogFrame;
    case Metric::CaptionHeight: return kCaption;
    case Metric::MenuHeight: return kMenu;
    case Metric::ScreenWidth:
    case Metric::ScreenHeight: {
        int l, t, r, b;
        GetDesktopRect(&l, &t, &r, &b);
        return metric == Metric::ScreenWidth ? r - l : b - t;
    }
    }
    return 0;
}

void AdjustWindowRect(int* left, int* top, int* right, int* bottom, uint32_t style, bool hasMenu) {
    // This is the exact inverse of CreateWindow's inset, so a caption window's client rectangle
    // from 3,26 to 637,477 grows back to 0,0 to 640,480 before the menu is added.
    if (HasCaption(style)) {
        *left -= kDialogFrame;
        *right += kDialogFrame;
        *top -= kDialogFrame + kCaption;
        *bottom += kDialogFrame;
    }
    if (hasMenu) *top -= kMenu;
}

void GetDesktopRect(int* left, int* top, int* right, int* bottom) {
    *left = *top = 0;
    *right = 800;
    *bottom = 600;
    SDL_DisplayMode mode;
    // Only the first display is asked; if the window system fails to start or the mode query
    // fails, the 800 by 600 default stays.
    if (EnsureVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        *right = mode.w;
        *bottom = mode.h;
    }
}

}  // namespace os
