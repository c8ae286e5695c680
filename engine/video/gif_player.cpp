/*
 * Wraps a fully decoded GifAnimation as a playable video. OpenGifVideo decodes the file and makes
 * an image of the logical screen's size, ShowGifFrame copies a stored frame into it, and
 * ReleaseGifVideo frees both.
 */
#include "engine/video/gif_player.h"

#include "engine/graphics/images.h"
#include "engine/graphics/pixel_access.h"
#include "engine/util/file_paths.h"

GifVideo* OpenGifVideo(const String& fileName, bool deleteOnFree) {
    auto video = std::make_unique<GifVideo>();
    video->decoder = std::make_unique<GifAnimation>();
    // The unique_ptr frees the half-built video on each early return, so a failed decode or image
    // creation leaks nothing.
    if (!video->decoder->Open(fileName.Text())) return nullptr;
    video->width = video->decoder->Width();
    video->height = video->decoder->Height();
    video->frameCount = video->decoder->FrameCount();
    video->image = CreateImage(uint32_t(video->width), uint32_t(video->height), 1);
    if (video->image == 0) return nullptr;
    if (deleteOnFree) video->deleteName = fileName;
    return video.release();
}

void ShowGifFrame(GifVideo& video, uint32_t n) {
    int32_t delay = video.decoder->GetFrameDelay(int32_t(n));
    if (delay == 0)
        n = 0;
    else
        video.msPerFrame = uint32_t(delay) * 10;
    CopyPixelsToImage(video.image, video.decoder->GetFramePixels(int32_t(n)), 0);
}

void ReleaseGifVideo(GifVideo* video) {
    if (!video) return;
    video->decoder.reset();
    // The GIF was read whole at load; its file is not needed any more.
    if (video->deleteName.Length() > 0) RemoveFile(video->deleteName);
    FreeImage(video->image);
    delete video;
}
