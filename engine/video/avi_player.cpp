/*
 * Opens an AVI file into a heap AviVideo, rejecting files with no frames or under one millisecond
 * a frame, and creates the image that frames are copied into. ShowAviFrame decodes one frame into
 * that image; ReleaseAviVideo undoes the open, and the caller owns the pointer until it is passed
 * there.
 */
#include "engine/video/avi_player.h"

#include "engine/graphics/images.h"
#include "engine/graphics/pixel_access.h"
#include "engine/util/file_paths.h"
#include "platform/os/last_error.h"

AviVideo* OpenAviVideo(const String& fileName, bool deleteOnFree) {
    auto video = std::make_unique<AviVideo>();
    avi::VideoFile::OpenFault fault;
    video->stream = avi::VideoFile::Open(fileName.Text(), &fault);
    if (!video->stream) {
        // Only a decoder fault warns here; other faults return null with no warning.
        if (fault == avi::VideoFile::OpenFault::kDecoder)
            os::Warn("cannot play %s: %s", fileName.Text(), os::LastError().c_str());
        // Every early return frees the partial record through its unique_ptr.
        return nullptr;
    }
    video->streamInfo = video->stream->Info();
    video->width = video->streamInfo.width;
    video->height = video->streamInfo.height;
    video->length = video->streamInfo.length;
    if (video->length == 0) {
        os::SetLastError(std::string(fileName.Text()) + ": the video has no frames");
        return nullptr;
    }
    // Integer division: 1000 ms over 30 frames gives 33; under one millisecond a frame gives 0.
    video->msPerFrame = video->streamInfo.lengthMs / video->length;
    if (video->msPerFrame == 0) {
        os::SetLastError(std::string(fileName.Text()) + ": the video is shorter than one millisecond a frame");
        return nullptr;
    }
    video->image = CreateImage(avi::kFrameBufferSide, avi::kFrameBufferSide, 1);
    if (video->image == 0) {
        os::SetLastError("no image for the video");
        return nullptr;
    }
    // Set only after every check passed, so a failed open never deletes the file.
    if (deleteOnFree) video->deleteName = fileName;
    return video.release();
}

void ShowAviFrame(AviVideo& video, uint32_t n) {
    const uint32_t* frame = video.stream->DecodeFrame(n);
    if (frame) CopyPixelsToImage(video.image, frame, 0);
}

void ReleaseAviVideo(AviVideo* video) {
    if (!video) return;
    video->stream.reset();
    // An empty deleteName means the file is kept.
    if (video->deleteName.Length() > 0) RemoveFile(video->deleteName);
    FreeImage(video->image);
    delete video;
}
