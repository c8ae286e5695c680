/* Preloaded into a program under measurement: writes the monotonic time of every present
 * to $KESTRIX_FRAME_LOG, one line each, and passes the call on to SDL. A present is a
 * renderer present, or on the window-surface path the window buffer the presenter asks
 * for each time: a picture unchanged since the last one is not sent again, but its frame
 * still counts, on time or not. */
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

void* SDL_GetWindowSurface(void* window) {
    static void* (*real)(void*);
    if (!real) real = (void* (*)(void*))dlsym(RTLD_NEXT, "SDL_GetWindowSurface");
    Stamp();
    return real(window);
}
