// The music and the intro video, decoded with the libraries the engine plays them with.
#include <gtest/gtest.h>

#include <mpg123.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <fstream>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/tools/assetgen/pack_fixture.h"

namespace {

using assetgen_test::Entry;

// Copies a pack entry into a file in dir, since both decoders here open files by path, and returns
// that path.
std::string WriteEntry(const kxtest::TempDir& dir, const std::string& name) {
    std::vector<std::uint8_t> bytes = Entry(name);
    std::string path = dir.file(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

TEST(AssetMusic, IsOverNinetySecondsOfStereoThatLoopsWithoutAClick) {
    kxtest::TempDir dir;
    std::string path = WriteEntry(dir, "ZV_Music.mp3");
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    // Forced float output makes every decoded sample a 32-bit float, which the loop below reads
    // directly.
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT, 0.0);
    ASSERT_EQ(mpg123_open(h, path.c_str()), MPG123_OK);
    long rate = 0;
    int channels = 0, encoding = 0;
    ASSERT_EQ(mpg123_getformat(h, &rate, &channels, &encoding), MPG123_OK);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(channels, 2);
    std::vector<float> pcm;
    std::vector<unsigned char> buf(1 << 16);
    size_t got = 0;
    int rc;
    // Keeps reading while mpg123 reports success or a format change. It also takes the last buffer
    // when an end or error code still came with data, and the break after appending stops the loop
    // on that code.
    while ((rc = mpg123_read(h, buf.data(), buf.size(), &got)) == MPG123_OK || rc == MPG123_NEW_FORMAT || got > 0) {
        const float* f = reinterpret_cast<const float*>(buf.data());
        pcm.insert(pcm.end(), f, f + got / sizeof(float));
        if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) break;
    }
    mpg123_close(h);
    mpg123_delete(h);
    // Interleaved stereo: two floats per frame, 44100 frames a second.
    double seconds = pcm.size() / 2.0 / 44100;
    EXPECT_GE(seconds, 90.0);
    EXPECT_LE(seconds, 100.0);
    float peak = 0;
    for (float v : pcm) peak = std::max(peak, std::fabs(v));
    // 10^(-1/20) ≈ 0.891, so the peak must not rise above -1 dB relative to full scale.
    EXPECT_LE(peak, std::pow(10.0, -1.0 / 20));
    // Where the loop joins, the last sample runs into the first: the two must meet,
    // and both ends must move smoothly, or the joint is heard as a click.
    const size_t fiveMs = 220;
    for (int ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(ch);
        // pcm[ch] is the channel's first sample and pcm[size - 2 + ch] is its last, since each
        // frame is two floats.
        float first = pcm[ch], last = pcm[pcm.size() - 2 + ch];
        EXPECT_LT(std::fabs(last - first), 0.02f);
        float steepest = 0;
        // Each step compares a frame with the one before it, both in the first 220 frames and in
        // the last 220 counted back from the end.
        for (size_t i = 1; i < fiveMs; ++i) {
            steepest = std::max(steepest, std::fabs(pcm[2 * i + ch] - pcm[2 * (i - 1) + ch]));
            size_t e = pcm.size() / 2 - i;
            steepest = std::max(steepest, std::fabs(pcm[2 * e + ch] - pcm[2 * (e - 1) + ch]));
        }
        EXPECT_LT(steepest, 0.05f);
    }
    // Mean square over `count` interleaved samples of both channels, in dB. The 1e-20 keeps the
    // log finite on pure silence, giving -200 dB.
    auto rmsDb = [&](size_t from, size_t count) {
        double sum = 0;
        for (size_t i = from; i < from + count; ++i) sum += double(pcm[i]) * pcm[i];
        return 10 * std::log10(sum / count + 1e-20);
    };
    // And in between it is music, not silence.
    EXPECT_GT(rmsDb(pcm.size() / 2, 44100 * 2), -30.0);
}

TEST(AssetVideo, IsAFourToEightSecondVideoFfmpegDecodes) {
    kxtest::TempDir dir;
    std::string path = WriteEntry(dir, "ZV_VideoIntro.avi");
    AVFormatContext* fmt = nullptr;
    ASSERT_EQ(avformat_open_input(&fmt, path.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(fmt, nullptr), 0);
    // The demuxer's name confirms the container is AVI, whatever the file extension says.
    EXPECT_STREQ(fmt->iformat->name, "avi");
    // Returns a stream index, or a negative error when there is no video stream.
    int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(stream, 0);
    AVCodecParameters* par = fmt->streams[stream]->codecpar;
    EXPECT_GE(par->width, 320);
    EXPECT_GE(par->height, 240);
    // fmt->duration is in AV_TIME_BASE units, so dividing by it gives seconds.
    double seconds = fmt->duration / double(AV_TIME_BASE);
    EXPECT_GE(seconds, 4.0);
    EXPECT_LE(seconds, 8.0);

    // Every frame decodes.
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    ASSERT_NE(codec, nullptr);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, par);
    ASSERT_EQ(avcodec_open2(dec, codec, nullptr), 0);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int frames = 0;
    while (av_read_frame(fmt, pkt) >= 0) {
        // Only packets of the chosen video stream are decoded. An accepted packet may yield
        // several frames, so receiving goes on until the decoder has none ready.
        if (pkt->stream_index == stream && avcodec_send_packet(dec, pkt) == 0)
            while (avcodec_receive_frame(dec, frame) == 0) ++frames;
        av_packet_unref(pkt);
    }
    // A null packet flushes the decoder, and the loop below collects the frames it still held
    // back.
    avcodec_send_packet(dec, nullptr);
    while (avcodec_receive_frame(dec, frame) == 0) ++frames;
    AVRational fps = fmt->streams[stream]->avg_frame_rate;
    // The frame count must be within one of duration times average frame rate; for example, 5 s at
    // 25/1 fps gives 125.
    EXPECT_NEAR(frames, seconds * fps.num / fps.den, 1.0);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
}

}  // namespace
