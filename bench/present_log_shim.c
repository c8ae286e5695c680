/* Preloaded into a program under measurement: writes the monotonic time of every picture
 * shown (renderer present or window-surface update) to $KESTRIX_FRAME_LOG, one line each,
 * and passes the call on to SDL. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static FILE* LogFile(void) {
    static FILE* log;
    static int opened;
    if (!opened) {
        const char* path = getenv("KESTRIX_FRAME_LOG");
        log = path && *path ? fopen(path, "w") : NULL;
        opened = 1;
    }
    return log;
}

static void Stamp(void) {
    FILE* log = LogFile();
    if (!log) return;
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    fprintf(log, "%lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
    fflush(log);
}

void SDL_RenderPresent(void* renderer) {
    static void (*real)(void*);
    if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    Stamp();
    real(renderer);
}

int SDL_UpdateWindowSurface(void* window) {
    static int (*real)(void*);
    if (!real) real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    Stamp();
    return real(window);
}

int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
    static int (*real)(void*, const void*, int);
    if (!real) real = (int (*)(void*, const void*, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
    Stamp();
    return real(window, rects, count);
}
