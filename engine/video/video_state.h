#pragma once
#include <vector>

struct AviVideo;
struct GifVideo;

// The open videos: one ordered list per kind, each video owned by its list. Lookups go
// through the AVI list first, then the GIF list, by the handle of the video's image.
struct VideoState {
    std::vector<AviVideo*> avis;
    std::vector<GifVideo*> gifs;
};

extern VideoState gVideo;
