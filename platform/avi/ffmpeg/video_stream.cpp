/*
 * Opens a file as AVI with FFmpeg, takes the first video stream that is not an attached picture,
 * and marks every other stream discarded. The stream's size, frame count and length in
 * milliseconds are worked out once into StreamInfo. The format context and stream are then exposed
 * for the frame decoder.
 */
#include "platform/avi/ffmpeg/video_stream.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include "platform/avi/ffmpeg/av_error.h"
#include "platform/os/files.h"
#include "platform/os/last_error.h"

namespace avi {

std::unique_ptr<VideoStream> VideoStream::Open(const std::string& path) {
    // Called before any other FFmpeg call, so failures while opening are never printed.
    SilenceFfmpegLog();
    std::string existing = os::FindExistingPath(path);
    if (existing.empty()) {
        os::SetLastError("no such file: " + path);
        return nullptr;
    }
    std::unique_ptr<VideoStream> s(new VideoStream());
    // The container is fixed and only the file protocol is allowed: the bytes come from
    // outside, and other demuxers would follow names written inside them.
    const AVInputFormat* aviFormat = av_find_input_format("avi");
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // The file: prefix keeps a path that holds a colon from being read as some other protocol
    // name.
    int r = avformat_open_input(&s->format_, ("file:" + existing).c_str(), aviFormat, &options);
    av_dict_free(&options);
    if (r < 0) {
        // The destructor closes only a non-null context, so a failed open is not closed again.
        s->format_ = nullptr;
        SetAvError("cannot open " + path + " as AVI", r);
        return nullptr;
    }
    r = avformat_find_stream_info(s->format_, nullptr);
    if (r < 0) {
        SetAvError("cannot read the streams of " + path, r);
        return nullptr;
    }
    for (unsigned i = 0; i < s->format_->nb_streams; ++i) {
        AVStream* st = s->format_->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            s->stream_ = st;
            s->index_ = int32_t(i);
            break;
        }
    }
    if (!s->stream_) {
        os::SetLastError(path + " holds no video stream");
        return nullptr;
    }
    // The other streams are never read.
    for (unsigned i = 0; i < s->format_->nb_streams; ++i)
        if (int32_t(i) != s->index_) s->format_->streams[i]->discard = AVDISCARD_ALL;
    s->info_.width = s->stream_->codecpar->width;
    s->info_.height = s->stream_->codecpar->height;
    int64_t frames = s->stream_->nb_frames;
    // nb_frames is 0 when the container does not say; a count over 2^32 - 1 is clamped to that
    // value.
    s->info_.length = frames < 0 ? 0u : frames > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(frames);
    s->info_.lengthMs = s->SampleToTime(s->info_.length);
    return s;
}

VideoStream::~VideoStream() {
    if (format_) avformat_close_input(&format_);
}

uint32_t VideoStream::SampleToTime(uint32_t sample) const {
    AVRational base = stream_->time_base;
    if (base.num <= 0 || base.den <= 0) return 0;
    // Rounds to the nearest millisecond: with a time base of 1/15, sample 30 gives 2000 ms and
    // sample 1 gives 67 ms.
    int64_t ms = av_rescale_q(int64_t(sample), base, AVRational{1, 1000});
    if (ms < 0) return 0;
    return ms > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(ms);
}

}  // namespace avi
