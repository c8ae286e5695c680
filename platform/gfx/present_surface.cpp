// The window-surface path: the picture goes into the window's own pixel buffer (shared
// memory under X11) and the window system shows that buffer. No renderer, no texture upload,
// no conversion where the buffer already has the picture's 32-bit layout.

#include <SDL.h>
#include <immintrin.h>

#include <cstring>

#include "platform/gfx/pixel_ops.h"
#include "platform/gfx/present.h"
#include "platform/os/window.h"

namespace gfx {

struct SurfacePresenter {
    SDL_Window* window = nullptr;
    uint32_t windowId = 0;
    std::vector<uint32_t> scratch;  // the scaled picture, for windows of another pixel layout
    bool shown = false;
    // The window's buffer may no longer hold the last picture: uncovered, resized, shown
    // again. Set by the event watch, cleared by the next full show.
    bool stale = true;
    SDL_Surface* lastSurface = nullptr;
    int lastW = 0, lastH = 0;
    uint64_t shows = 0;  // pictures copied into the window buffer
};

namespace {

// The picture's own layout in memory (blue, green, red, then alpha or unused).
bool SameLayoutAsPicture(const SDL_PixelFormat* f) {
    return f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000u && f->Gmask == 0x0000FF00u && f->Bmask == 0x000000FFu;
}

// Black around the picture's rectangle.
void FillBars(SDL_Surface* s, const os::Letterbox& box) {
    uint32_t black = SDL_MapRGB(s->format, 0, 0, 0);
    SDL_Rect bars[4] = {
        {0, 0, s->w, box.y},
        {0, box.y + box.height, s->w, s->h - box.y - box.height},
        {0, box.y, box.x, box.height},
        {box.x + box.width, box.y, s->w - box.x - box.width, box.height},
    };
    for (const SDL_Rect& r : bars)
        if (r.w > 0 && r.h > 0) SDL_FillRect(s, &r, black);
}

// row[x] = from[columns[x]].
void PickColumns(const uint32_t* from, uint32_t, const uint32_t* columns, uint32_t* row, uint32_t n) {
    for (uint32_t x = 0; x < n; ++x) row[x] = from[columns[x]];
}

// The same, eight pixels at a time where an enlargement takes them from at most eight
// neighbouring source pixels: one load, one shuffle within it, one store.
__attribute__((target("avx2"))) void PickColumnsAvx2(const uint32_t* from, uint32_t fromWidth, const uint32_t* columns,
                                                     uint32_t* row, uint32_t n) {
    uint32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        const uint32_t first = columns[x];
        if (columns[x + 7] - first >= 8 || first + 8 > fromWidth) {
            for (uint32_t k = x; k < x + 8; ++k) row[k] = from[columns[k]];
            continue;
        }
        __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + first));
        __m256i picks = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + x)),
                                         _mm256_set1_epi32(int32_t(first)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), _mm256_permutevar8x32_epi32(source, picks));
    }
    for (; x < n; ++x) row[x] = from[columns[x]];
}

int MarkStale(void* data, SDL_Event* e) {
    auto* p = static_cast<SurfacePresenter*>(data);
    if (e->type != SDL_WINDOWEVENT || e->window.windowID != p->windowId) return 1;
    switch (e->window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: p->stale = true; break;
    default: break;
    }
    return 1;
}

}  // namespace

void ScaleRows(const uint8_t* src, int32_t srcPitch, uint32_t srcWidth, uint32_t srcHeight, uint32_t* dst,
               int32_t dstPitch, uint32_t dstWidth, uint32_t dstHeight) {
    if (!srcWidth || !srcHeight || !dstWidth || !dstHeight) return;
    thread_local std::vector<uint32_t> columns;
    columns.resize(dstWidth);
    for (uint32_t x = 0; x < dstWidth; ++x) columns[x] = uint32_t(uint64_t(x) * srcWidth / dstWidth);
    auto* out = reinterpret_cast<uint8_t*>(dst);
    const uint32_t* previous = nullptr;
    uint32_t previousSource = 0;
    for (uint32_t y = 0; y < dstHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(out + int64_t(y) * dstPitch);
        uint32_t sy = uint32_t(uint64_t(y) * srcHeight / dstHeight);
        if (previous && sy == previousSource) {
            // Rows repeated by an enlargement are copies of the row above.
            std::memcpy(row, previous, size_t(dstWidth) * 4);
        } else {
            const auto* from = reinterpret_cast<const uint32_t*>(src + int64_t(sy) * srcPitch);
            (HaveAvx2() ? PickColumnsAvx2 : PickColumns)(from, srcWidth, columns.data(), row, dstWidth);
        }
        previous = row;
        previousSource = sy;
    }
}

void ScalePicture(const uint32_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t* dst, int32_t dstPitch,
                  uint32_t dstWidth, uint32_t dstHeight) {
    ScaleRows(reinterpret_cast<const uint8_t*>(src), int32_t(srcWidth * 4), srcWidth, srcHeight, dst, dstPitch,
              dstWidth, dstHeight);
}

SurfacePresenter* CreateSurfacePresenter(SDL_Window* window) {
    // A window that already has a renderer is the renderer's to show.
    if (!window || SDL_GetRenderer(window)) return nullptr;
    // The window system's own buffer, not SDL's stand-in made of a renderer and a texture
    // (decided once, when the first window buffer is asked for).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_GetWindowSurface(window)) return nullptr;
    auto* p = new SurfacePresenter;
    p->window = window;
    p->windowId = SDL_GetWindowID(window);
    SDL_AddEventWatch(MarkStale, p);
    return p;
}

void DestroySurfacePresenter(SurfacePresenter* p) {
    if (!p) return;
    SDL_DelEventWatch(MarkStale, p);
    delete p;
}

void SurfaceShow(SurfacePresenter* p, const PictureRows& picture) {
    // Asked for every time: the window system makes a new buffer when the window is resized.
    SDL_Surface* s = SDL_GetWindowSurface(p->window);
    if (!s || s->w < 1 || s->h < 1) return;
    // The picture already in a buffer that still holds it: nothing to copy or send. Screens
    // that redraw the same picture every refresh (a still picture, a video between its
    // frames) then cost their drawing only.
    if (picture.unchanged && p->shown && !p->stale && s == p->lastSurface && s->w == p->lastW && s->h == p->lastH)
        return;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) {
        p->stale = true;  // the window keeps whatever it showed before
        return;
    }
    uint32_t width = picture.width, height = picture.height;
    os::Letterbox box = os::FitLetterbox(s->w, s->h, int(width), int(height));
    if (box.width > 0 && box.height > 0) {
        FillBars(s, box);
        bool same = uint32_t(box.width) == width && uint32_t(box.height) == height;
        uint8_t* at =
            static_cast<uint8_t*>(s->pixels) + int64_t(box.y) * s->pitch + int64_t(box.x) * s->format->BytesPerPixel;
        if (SameLayoutAsPicture(s->format)) {
            // The one copy (or scaling) of the picture, straight into the window's buffer.
            if (same) {
                for (uint32_t y = 0; y < height; ++y)
                    std::memcpy(at + int64_t(y) * s->pitch, picture.pixels + int64_t(y) * picture.pitch,
                                size_t(width) * 4);
            } else {
                ScaleRows(picture.pixels, picture.pitch, width, height, reinterpret_cast<uint32_t*>(at), s->pitch,
                          uint32_t(box.width), uint32_t(box.height));
            }
            // A window buffer with alpha must not show an unused byte as transparency.
            if (picture.opaque && s->format->Amask)
                for (int32_t y = 0; y < box.height; ++y) {
                    auto* row = reinterpret_cast<uint32_t*>(at + int64_t(y) * s->pitch);
                    for (int32_t x = 0; x < box.width; ++x) row[x] |= s->format->Amask;
                }
        } else {
            const uint8_t* rows = picture.pixels;
            int32_t pitch = picture.pitch;
            if (!same) {
                p->scratch.resize(size_t(box.width) * box.height);
                ScaleRows(picture.pixels, picture.pitch, width, height, p->scratch.data(), box.width * 4,
                          uint32_t(box.width), uint32_t(box.height));
                rows = reinterpret_cast<const uint8_t*>(p->scratch.data());
                pitch = box.width * 4;
            }
            uint32_t from = picture.opaque ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
            SDL_ConvertPixels(box.width, box.height, from, rows, pitch, s->format->format, at, s->pitch);
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    SDL_UpdateWindowSurface(p->window);
    p->shown = true;
    p->stale = false;
    p->lastSurface = s;
    p->lastW = s->w;
    p->lastH = s->h;
    ++p->shows;
}

uint64_t SurfaceShows(const SurfacePresenter* p) { return p ? p->shows : 0; }

bool SurfaceReadPicture(SurfacePresenter* p, std::vector<uint32_t>* argb, int* width, int* height) {
    if (!p || !p->shown) return false;
    SDL_Surface* s = SDL_GetWindowSurface(p->window);
    if (!s || s->w < 1 || s->h < 1) return false;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    argb->assign(size_t(s->w) * s->h, 0);
    bool ok = SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_ARGB8888,
                                argb->data(), s->w * 4) == 0;
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    *width = s->w;
    *height = s->h;
    return ok;
}

}  // namespace gfx
