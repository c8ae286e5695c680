#pragma once
#include <cstdint>

struct SDL_Window;

namespace os {

// The one top-level window. Opaque outside platform/os.
struct Window;

// Window procedure: receives the messages of messages.h, answers a result.
using WindowProc = intptr_t (*)(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Window styles, with the values the engine computes.
constexpr uint32_t kStylePopup = 0x80000000u;
constexpr uint32_t kStyleCaption = 0x00C00000u;
constexpr uint32_t kStyleSysMenu = 0x00080000u;
constexpr uint32_t kStyleMinimiseBox = 0x00020000u;
constexpr uint32_t kStyleMaximiseBox = 0x00010000u;
constexpr uint32_t kExStyleTopmost = 0x00000008u;

// A window class: a name bound to a window procedure. Registering a name twice fails.
struct WindowClass {
    const char* name = nullptr;
    WindowProc proc = nullptr;
    uint32_t style = 0;
};
bool RegisterWindowClass(const WindowClass& windowClass);
bool UnregisterWindowClass(const char* name);  // false when the name is not registered

struct WindowParams {
    const char* className = nullptr;
    const char* title = "";
    uint32_t style = 0;
    uint32_t exStyle = 0;
    // Outer rectangle as the engine computes it. A popup style asks for full screen
    // (borderless desktop full screen); a caption style gives a window whose client
    // area is this rectangle less the frame metrics.
    int x = 0, y = 0, width = 0, height = 0;
    // The picture drawn into the window. It is shown scaled to fit, aspect kept; mouse
    // positions and cursor warps are in its pixels.
    int backBufferWidth = 0, backBufferHeight = 0;
};

// Null when the class is not registered or the window system refuses. The environment
// variable KESTRIX_WINDOWED=1 turns a full-screen request into a centred window.
Window* CreateWindow(const WindowParams& params);
void DestroyWindow(Window* window);  // null is harmless
Window* CurrentWindow();             // the live window, or null

// Show commands: 0 hide, 2, 6, 7 minimised, 3 maximised, anything else shown normally.
void ShowWindow(Window* window, int showCommand);
void UpdateWindow(Window* window);  // sends a paint message at once
void SetWindowTitle(Window* window, const char* title);
// The window's icon from 32-bit ARGB pixels, rows top to bottom; false leaves it unchanged.
bool SetWindowIconPixels(Window* window, const uint32_t* argb, int width, int height);
void SetWindowIconDefault(Window* window);  // the program's own icon

// Called by DestroyWindow before the window goes, so that whatever presents into it (a
// renderer made on it) can be torn down first. One per window; null clears it.
using WindowTeardown = void (*)(Window* window, void* data);
void SetWindowTeardown(Window* window, WindowTeardown teardown, void* data);

// Used by the graphics device for present and device loss.
SDL_Window* SdlWindowOf(Window* window);
bool IsMinimised(Window* window);
// Times the window has been minimised so far: a device that did not look while the
// window was down still learns that it was.
uint32_t MinimiseCount(Window* window);
bool IsFullScreen(Window* window);
void SetFullScreen(Window* window, bool fullScreen);  // what Alt+Enter does

void SetBackBufferSize(Window* window, int width, int height);
void GetBackBufferSize(Window* window, int* width, int* height);

// Where a back buffer of bufferWidth x bufferHeight lands in an output of
// outputWidth x outputHeight: scaled to fit, aspect kept, centred (black bars around).
struct Letterbox {
    int x = 0, y = 0, width = 0, height = 0;
};
Letterbox FitLetterbox(int outputWidth, int outputHeight, int bufferWidth, int bufferHeight);
// The letterbox of this window's back buffer in window coordinates.
Letterbox WindowLetterbox(Window* window);
// Window coordinates to back-buffer pixels (clamped into the back buffer) and back.
void WindowToBackBuffer(Window* window, int windowX, int windowY, int* x, int* y);
void BackBufferToWindow(Window* window, int x, int y, int* windowX, int* windowY);

// System figures the engine's window arithmetic uses.
enum class Metric { DialogFrameX, DialogFrameY, CaptionHeight, MenuHeight, ScreenWidth, ScreenHeight };
int GetSystemMetric(Metric metric);
// Grows an outer rectangle by the frame, caption and (when hasMenu) menu of the style.
void AdjustWindowRect(int* left, int* top, int* right, int* bottom, uint32_t style, bool hasMenu);
void GetDesktopRect(int* left, int* top, int* right, int* bottom);

}  // namespace os
