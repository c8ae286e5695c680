#include "platform/avi/ffmpeg/frame_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/avi/ffmpeg/av_error.h"
#include "platform/os/last_error.h"

namespace avi {

namespace {
constexpr int64_t kMaxFramePixels = int64_t(8192) * 8192;
}  // namespace

std::unique_ptr<FrameDecoder> FrameDecoder::Open(VideoStream& stream) {
    const AVCodecParameters* parameters = stream.Stream()->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        os::SetLastError(std::string("no decoder for the video codec ") + avcodec_get_name(parameters->codec_id));
        return nullptr;
    }
    std::unique_ptr<FrameDecoder> d(new FrameDecoder(stream));
    d->codec_ = avcodec_alloc_context3(codec);
    d->frame_ = av_frame_alloc();
    d->decoded_ = av_frame_alloc();
    d->packet_ = av_packet_alloc();
    if (!d->codec_ || !d->frame_ || !d->decoded_ || !d->packet_) {
        os::SetLastError("out of memory for the video decoder");
        return nullptr;
    }
    int r = avcodec_parameters_to_context(d->codec_, parameters);
    if (r < 0) {
        SetAvError("bad video codec parameters", r);
        return nullptr;
    }
    // One thread: frames come out in step with the packets, and playback stays
    // deterministic.
    d->codec_->thread_count = 1;
    // A damaged header may claim any size; frames past this are refused, not allocated.
    d->codec_->max_pixels = kMaxFramePixels;
    d->codec_->pkt_timebase = stream.Stream()->time_base;
    r = avcodec_open2(d->codec_, codec, nullptr);
    if (r < 0) {
        SetAvError(std::string("cannot open the ") + codec->name + " decoder", r);
        return nullptr;
    }
    return d;
}

FrameDecoder::~FrameDecoder() {
    av_packet_free(&packet_);
    av_frame_free(&decoded_);
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
}

// A frame's number: its time in the stream's units (one per frame in an AVI), counted
// from the stream's start; the one after the previous frame when it carries no time.
int64_t FrameDecoder::IndexOf(const AVFrame* frame) {
    int64_t pts = frame->best_effort_timestamp;
    int64_t index = nextIndex_;
    if (pts != AV_NOPTS_VALUE) {
        int64_t start = stream_.Stream()->start_time;
        index = pts - (start == AV_NOPTS_VALUE ? 0 : start);
        if (index < 0) index = 0;
    }
    nextIndex_ = index + 1;
    return index;
}

// The time of the last key frame at or before n that the file's index knows; -1 when
// the index has none.
int64_t FrameDecoder::KeyFrameAtOrBefore(uint32_t n) const {
    AVStream* st = stream_.Stream();
    int64_t start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
    int i = av_index_search_timestamp(st, start + n, AVSEEK_FLAG_BACKWARD);
    if (i < 0) return -1;
    const AVIndexEntry* entry = avformat_index_get_entry(st, i);
    return entry ? entry->timestamp - start : -1;
}

bool FrameDecoder::SeekTo(uint32_t n) {
    AVStream* st = stream_.Stream();
    int64_t start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
    int r = av_seek_frame(stream_.Format(), stream_.StreamIndex(), start + n, AVSEEK_FLAG_BACKWARD);
    if (r < 0) {
        // No index to seek by: start over from the beginning of the data.
        r = av_seek_frame(stream_.Format(), stream_.StreamIndex(), start, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    }
    if (r < 0) {
        SetAvError("cannot seek in the video", r);
        return false;
    }
    avcodec_flush_buffers(codec_);
    haveFrame_ = false;
    draining_ = false;
    int64_t key = KeyFrameAtOrBefore(n);
    nextIndex_ = key < 0 ? 0 : key;
    return true;
}

// Feeds packets until a frame numbered n or later comes out, or the stream ends.
// True when frame_ holds something to show.
bool FrameDecoder::DecodeUntil(uint32_t n) {
    for (;;) {
        int r = avcodec_receive_frame(codec_, decoded_);
        if (r == 0) {
            av_frame_unref(frame_);
            av_frame_move_ref(frame_, decoded_);
            haveFrame_ = true;
            frameIndex_ = IndexOf(frame_);
            if (frameIndex_ >= int64_t(n)) return true;
            continue;
        }
        if (r == AVERROR_EOF) return haveFrame_;
        if (r != AVERROR(EAGAIN)) {
            SetAvError("cannot decode the video", r);
            return haveFrame_;
        }
        if (draining_) return haveFrame_;
        r = av_read_frame(stream_.Format(), packet_);
        if (r < 0) {
            // The end of the file: let the decoder give up what it still holds.
            draining_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (packet_->stream_index == stream_.StreamIndex()) {
            // A damaged packet is skipped; the next one may decode.
            avcodec_send_packet(codec_, packet_);
        }
        av_packet_unref(packet_);
    }
}

const AVFrame* FrameDecoder::GetFrame(uint32_t n) {
    if (haveFrame_ && frameIndex_ == int64_t(n)) return frame_;
    bool seek = !haveFrame_ || frameIndex_ > int64_t(n);
    if (!seek) {
        // Forward: seek only when a key frame lies between here and n, so no frame
        // between them needs decoding.
        int64_t key = KeyFrameAtOrBefore(n);
        seek = key > frameIndex_ + 1;
    }
    if (seek && !SeekTo(n)) return nullptr;
    if (draining_ && haveFrame_) return frame_;  // past the end: the last frame stays
    return DecodeUntil(n) ? frame_ : nullptr;
}

}  // namespace avi
