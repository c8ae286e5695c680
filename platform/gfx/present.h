#pragma once
// The two ways a picture reaches the window. Where the system has a real graphics card,
// SDL's renderer shows it (and waits for the display refresh when asked). Where the only
// renderer would be a software one, OpenGL on a software rasteriser included, the picture
// goes straight into the window's own pixel buffer (shared memory under X11), copied or
// scaled by our own code: the same picture for a fraction of the work.
// KESTRIX_PRESENT=gpu or =surface forces one path (tests, benchmarks).

#include <cstdint>
#include <vector>

#include "platform/gfx/device_impl.h"

struct SDL_Window;

namespace gfx {

enum class PresentPath { kGpu, kSurface };

// The path KESTRIX_PRESENT asks for; false when it asks for none (or for something unknown).
bool ForcedPresentPath(PresentPath* path);

// Renderer path (present_gpu.cpp).
struct GpuPresenter;
// Null when no renderer can be made. With `acceptSoftware` false, a renderer that turns
// out to be a software one (SDL's own, or OpenGL on llvmpipe/softpipe) is given up again.
GpuPresenter* CreateGpuPresenter(SDL_Window* window, bool vsync, bool acceptSoftware);
void DestroyGpuPresenter(GpuPresenter* presenter, bool windowAlive);
void GpuShow(GpuPresenter* presenter, const PictureRows& picture);
bool GpuWaitsForRefresh(const GpuPresenter* presenter);
bool GpuReadPicture(GpuPresenter* presenter, std::vector<uint32_t>* argb, int* width, int* height);

// Window-surface path (present_surface.cpp).
struct SurfacePresenter;
SurfacePresenter* CreateSurfacePresenter(SDL_Window* window);  // null without a window buffer
void DestroySurfacePresenter(SurfacePresenter* presenter);
// Copies the picture into the window's buffer and sends it, unless it is marked unchanged
// and the buffer still holds the last one shown.
void SurfaceShow(SurfacePresenter* presenter, const PictureRows& picture);
uint64_t SurfaceShows(const SurfacePresenter* presenter);  // pictures copied so far
bool SurfaceReadPicture(SurfacePresenter* presenter, std::vector<uint32_t>* argb, int* width, int* height);

// Nearest-pixel scaling of 32-bit rows `srcPitch` bytes apart into a `dstWidth` x `dstHeight`
// rectangle, as ScalePicture below.
void ScaleRows(const uint8_t* src, int32_t srcPitch, uint32_t srcWidth, uint32_t srcHeight, uint32_t* dst,
               int32_t dstPitch, uint32_t dstWidth, uint32_t dstHeight);

// Nearest-pixel scaling of a `srcWidth` x `srcHeight` ARGB picture into a `dstWidth` x
// `dstHeight` rectangle: destination pixel x shows source pixel x * srcWidth / dstWidth, the
// mapping pointer positions use, so a pointer is always over the pixel it reports.
void ScalePicture(const uint32_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t* dst, int32_t dstPitch,
                  uint32_t dstWidth, uint32_t dstHeight);

// Presents no faster than the display refreshes where present itself does not wait:
// a picture never goes out sooner than one refresh period after the previous one.
struct RefreshPacer {
    int64_t periodNs = 0;
    int64_t next = 0;  // earliest time of the next picture; 0 before the first
    void WaitTurn();   // sleeps until the next picture may go out
};
// The refresh period of the display the window is on; 60 Hz when the system does not say.
int64_t RefreshPeriodNs(SDL_Window* window);

PresentPath PathOf(const Presenter* presenter);

namespace test {
// Presenters made from now on copy pictures into the windows of the headless video drivers
// too (normally skipped: nothing can show them), so that tests can read them back.
void ShowHeadlessWindows(bool on);
// Presenters made from now on leave the presents to the headless video drivers' windows
// unpaced (normally kept to the refresh by the clock), for benchmarks of the work alone.
void PaceHeadlessPresents(bool on);
// How many pictures the window-surface path has copied into the window (0 on the other path).
uint64_t WindowPicturesCopied(Presenter* presenter);
// The picture the window shows now, as ARGB rows of the window's size; false when the
// presenter has shown nothing or cannot read back.
bool ReadWindowPicture(Presenter* presenter, std::vector<uint32_t>* argb, int* width, int* height);
}  // namespace test

}  // namespace gfx
