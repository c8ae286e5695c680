// The intro video: stars rushing past at warp speed slow down while the ZELVORIN
// title forms from a flash. Drawn at 640 by 480 and encoded at 320 by 240 (each pixel the
// average of four: the engine shows video frames through a 256 by 256 texture, so a larger
// frame would only cost decoding), 25 frames per second, 6 seconds, Motion JPEG in AVI.
// FFmpeg runs in bit-exact mode with fixed quality, one thread.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include "assets.h"

namespace assetgen {

namespace {

constexpr int W = 640, H = 480, Fps = 25, Seconds = 6;
constexpr int OutW = W / 2, OutH = H / 2;

struct Star {
    double x, y, z;  // z from 1 (far) down to 0 (at the viewer)
};

double ease(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return 1 - (1 - t) * (1 - t) * (1 - t);
}

void drawFrame(cairo_t* cr, std::vector<Star>& stars, int frame) {
    double t = static_cast<double>(frame) / Fps;
    cairo_set_source_rgb(cr, 0.01, 0.01, 0.04);
    cairo_paint(cr);
    cairo_pattern_t* glow = radial(W / 2.0, H / 2.0, W * 0.6, pal::Nebula, 0.35 * std::min(1.0, t / 2), 0x000000, 0.0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);

    // Warp: fast at first, easing to a slow drift as the title settles.
    double speed = 0.004 + 0.05 * std::exp(-t * 0.9);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (Star& s : stars) {
        double z0 = s.z;
        s.z -= speed;
        if (s.z <= 0.02) s.z += 1.0;
        double px = W / 2.0 + s.x / s.z * 120, py = H / 2.0 + s.y / s.z * 120;
        double qx = W / 2.0 + s.x / std::min(1.0, z0 + speed * 2.5) * 120;
        double qy = H / 2.0 + s.y / std::min(1.0, z0 + speed * 2.5) * 120;
        double b = std::clamp(1.2 - s.z, 0.15, 1.0);
        cairo_set_source_rgba(cr, 0.8, 0.9, 1.0, b);
        cairo_set_line_width(cr, 0.6 + 1.8 * (1 - s.z));
        cairo_move_to(cr, qx, qy);
        cairo_line_to(cr, px, py);
        cairo_stroke(cr);
    }

    // "KESTRIX PRESENTS" fades in and out before the title.
    if (t < 1.8) {
        double a = std::min(1.0, t / 0.5) * std::clamp((1.8 - t) / 0.5, 0.0, 1.0);
        cairo_set_source_rgba(cr, 0.75, 0.9, 1.0, a);
        textCentered(cr, "KESTRIX PRESENTS", W / 2.0, H / 2.0 + 8, 22, true);
    }
    // The title flies in from far away between 1.6 and 3.4 s, then a flash.
    if (t >= 1.6) {
        double p = ease((t - 1.6) / 1.8);
        double scale = 0.15 + 0.85 * p;
        cairo_save(cr);
        cairo_translate(cr, W / 2.0, H / 2.0 - 20);
        cairo_scale(cr, scale, scale);
        drawTitleLogo(cr, 0, 0, 92, std::min(1.0, (t - 1.6) / 0.6));
        cairo_restore(cr);
    }
    if (t >= 3.4 && t < 4.2) {
        double a = 1 - (t - 3.4) / 0.8;
        cairo_pattern_t* flash = radial(W / 2.0, H / 2.0 - 20, W * 0.7, 0xffffff, 0.85 * a, 0xffffff, 0.0);
        cairo_set_source(cr, flash);
        cairo_paint(cr);
        cairo_pattern_destroy(flash);
    }
    if (t >= 3.6) {
        double a = std::min(1.0, (t - 3.6) / 0.6);
        cairo_set_source_rgba(cr, 0.8, 0.9, 1.0, a);
        textCentered(cr, "DEFEND THE EDGE OF THE GALAXY", W / 2.0, H / 2.0 + 70, 18, true);
    }
    // The last half second fades to black, into the title picture.
    if (t > Seconds - 0.5) {
        cairo_set_source_rgba(cr, 0, 0, 0, std::min(1.0, (t - (Seconds - 0.5)) / 0.5));
        cairo_paint(cr);
    }
}

// Full-range YCbCr 4:2:0, as JPEG uses it, at half the drawn size: each luma sample the
// average of a 2 by 2 block, each chroma sample of a 4 by 4 block.
void toYuv(const Picture& p, AVFrame* f) {
    auto rgbOfBlock = [&](int x0, int y0, int n, double* rgb) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        for (int dy = 0; dy < n; ++dy)
            for (int dx = 0; dx < n; ++dx) {
                const std::uint8_t* c = &p.rgba[(static_cast<size_t>(y0 + dy) * W + x0 + dx) * 4];
                for (int k = 0; k < 3; ++k) rgb[k] += c[k] / double(n * n);
            }
    };
    auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    double rgb[3];
    for (int y = 0; y < OutH; ++y)
        for (int x = 0; x < OutW; ++x) {
            rgbOfBlock(2 * x, 2 * y, 2, rgb);
            f->data[0][y * f->linesize[0] + x] = byte(0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]);
        }
    for (int y = 0; y < OutH / 2; ++y)
        for (int x = 0; x < OutW / 2; ++x) {
            rgbOfBlock(4 * x, 4 * y, 4, rgb);
            f->data[1][y * f->linesize[1] + x] = byte(128 - 0.168736 * rgb[0] - 0.331264 * rgb[1] + 0.5 * rgb[2]);
            f->data[2][y * f->linesize[2] + x] = byte(128 + 0.5 * rgb[0] - 0.418688 * rgb[1] - 0.081312 * rgb[2]);
        }
}

// A seekable in-memory output for the AVI muxer, which goes back to fill in sizes.
struct MemOut {
    Bytes data;
    int64_t pos = 0;
};
// FFmpeg 5 declares the buffer non-const.
int memWrite(void* opaque, uint8_t* buf, int size) {
    auto* m = static_cast<MemOut*>(opaque);
    if (static_cast<size_t>(m->pos + size) > m->data.size()) m->data.resize(m->pos + size);
    std::memcpy(m->data.data() + m->pos, buf, size);
    m->pos += size;
    return size;
}
int64_t memSeek(void* opaque, int64_t offset, int whence) {
    auto* m = static_cast<MemOut*>(opaque);
    if (whence == AVSEEK_SIZE) return static_cast<int64_t>(m->data.size());
    whence &= ~AVSEEK_FORCE;
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : static_cast<int64_t>(m->data.size());
    if (base + offset < 0) return -1;
    m->pos = base + offset;
    return m->pos;
}

void check(int rc, const char* what) {
    if (rc < 0) throw std::runtime_error(std::string("video encoding failed: ") + what);
}

}  // namespace

void makeVideo(Output& out) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec) throw std::runtime_error("FFmpeg has no Motion JPEG encoder");
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    enc->width = OutW;
    enc->height = OutH;
    enc->time_base = AVRational{1, Fps};
    enc->framerate = AVRational{Fps, 1};
    enc->pix_fmt = AV_PIX_FMT_YUVJ420P;
    enc->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_QSCALE;
    enc->global_quality = FF_QP2LAMBDA * 3;
    enc->thread_count = 1;
    check(avcodec_open2(enc, codec, nullptr), "encoder set-up");

    MemOut mem;
    const int ioSize = 65536;
    auto* ioBuf = static_cast<unsigned char*>(av_malloc(ioSize));
    AVIOContext* io = avio_alloc_context(ioBuf, ioSize, 1, &mem, nullptr, memWrite, memSeek);
    io->seekable = AVIO_SEEKABLE_NORMAL;
    AVFormatContext* fmt = nullptr;
    check(avformat_alloc_output_context2(&fmt, nullptr, "avi", nullptr), "AVI muxer");
    fmt->pb = io;
    fmt->flags |= AVFMT_FLAG_BITEXACT | AVFMT_FLAG_CUSTOM_IO;
    AVStream* st = avformat_new_stream(fmt, nullptr);
    st->time_base = enc->time_base;
    check(avcodec_parameters_from_context(st->codecpar, enc), "stream parameters");
    check(avformat_write_header(fmt, nullptr), "AVI header");

    AVFrame* frame = av_frame_alloc();
    frame->format = enc->pix_fmt;
    frame->width = OutW;
    frame->height = OutH;
    check(av_frame_get_buffer(frame, 0), "frame buffer");
    AVPacket* pkt = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_packet(enc, pkt) == 0) {
            av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
            pkt->stream_index = st->index;
            check(av_interleaved_write_frame(fmt, pkt), "writing a frame");
        }
    };

    Rng rng(606);
    std::vector<Star> stars(420);
    for (Star& s : stars) s = {rng.range(-2.7, 2.7), rng.range(-2.0, 2.0), rng.range(0.05, 1.0)};
    Canvas canvas(W, H);
    for (int i = 0; i < Fps * Seconds; ++i) {
        drawFrame(canvas.cr, stars, i);
        Picture p = canvas.toPicture();
        check(av_frame_make_writable(frame), "frame");
        toYuv(p, frame);
        frame->pts = i;
        frame->quality = enc->global_quality;
        check(avcodec_send_frame(enc, frame), "sending a frame");
        drain();
        if (i == Fps * 4) {  // keep one frame of the settled title for the review sheet
            out.reviews.push_back({"ZV_VideoIntro.avi (4 s)", p, 0, 0, 0});
        }
    }
    check(avcodec_send_frame(enc, nullptr), "flushing");
    drain();
    check(av_write_trailer(fmt), "AVI index");
    avio_flush(io);

    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    av_freep(&io->buffer);
    avio_context_free(&io);
    avformat_free_context(fmt);
    out.add("ZV_VideoIntro.avi", Method::Plain, std::move(mem.data));
}

}  // namespace assetgen
