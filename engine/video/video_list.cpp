/*
 * Keeps the registry of open videos and routes each call by image handle. LoadVideo reads the
 * file's first bytes to pick the GIF or AVI player and appends the result to that kind's list. The
 * other functions look the handle up and drive the shared clock, or unregister a video before
 * releasing it.
 */
#include "engine/video/video_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/frame/timing.h"
#include "engine/video/avi_player.h"
#include "engine/video/gif_player.h"
#include "engine/video/video_state.h"
#include "platform/os/files.h"

namespace {

template <typename Video>
Video* FindIn(const std::vector<Video*>& list, uint32_t handle) {
    // Handle 0 is what a failed load returns, so it never matches a video.
    if (handle == 0) return nullptr;
    for (Video* v : list)
        if (v->image == handle) return v;
    return nullptr;
}

bool StartsWithGif(const String& fileName) {
    std::FILE* f = os::OpenFile(fileName.Text(), "rb");
    if (!f) return false;
    char head[6] = {};
    size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // Only the first three bytes decide, and a file shorter than three bytes goes to the AVI
    // player.
    return got >= 3 && std::memcmp(head, "GIF", 3) == 0;
}

}  // namespace

uint32_t LoadVideo(const String& fileName, bool deleteOnFree) {
    VideoState& s = gVideo;
    if (StartsWithGif(fileName)) {
        GifVideo* gif = OpenGifVideo(fileName, deleteOnFree);
        if (!gif) return 0;
        s.gifs.push_back(gif);
        return gif->image;
    }
    AviVideo* avi = OpenAviVideo(fileName, deleteOnFree);
    if (!avi) return 0;
    s.avis.push_back(avi);
    return avi->image;
}

bool UpdateVideo(uint32_t handle) {
    VideoState& s = gVideo;
    if (AviVideo* v = FindIn(s.avis, handle)) {
        uint32_t now = GetMilliseconds();
        return AdvanceVideo(v->timing, now, &v->msPerFrame, v->length, [v](uint32_t n) { ShowAviFrame(*v, n); });
    }
    if (GifVideo* v = FindIn(s.gifs, handle)) {
        uint32_t now = GetMilliseconds();
        // ShowGifFrame may change msPerFrame, and AdvanceVideo reads it after showing, so each
        // shown frame's delay sets the period used to compute the next frame.
        return AdvanceVideo(v->timing, now, &v->msPerFrame, uint32_t(v->frameCount),
                            [v](uint32_t n) { ShowGifFrame(*v, n); });
    }
    return false;
}

uint32_t GetVideoFrame(uint32_t handle) {
    VideoState& s = gVideo;
    if (AviVideo* v = FindIn(s.avis, handle)) return v->timing.currentFrame;
    if (GifVideo* v = FindIn(s.gifs, handle)) return v->timing.currentFrame;
    return 0;
}

void FreeVideo(uint32_t handle) {
    VideoState& s = gVideo;
    if (AviVideo* v = FindIn(s.avis, handle)) {
        // The video leaves the list before it is released, so the list never holds a freed
        // pointer.
        s.avis.erase(std::find(s.avis.begin(), s.avis.end(), v));
        ReleaseAviVideo(v);
        return;
    }
    if (GifVideo* v = FindIn(s.gifs, handle)) {
        s.gifs.erase(std::find(s.gifs.begin(), s.gifs.end(), v));
        ReleaseGifVideo(v);
    }
}

void FreeAllVideos() {
    VideoState& s = gVideo;
    for (AviVideo* v : s.avis) ReleaseAviVideo(v);
    for (GifVideo* v : s.gifs) ReleaseGifVideo(v);
    s.avis.clear();
    s.gifs.clear();
}
