/*
 * Checks the AVI path that turns a file into pixels: VideoStream opens the file and reports its
 * size and length, FrameDecoder decodes a requested frame, and FrameDrawer copies it into a square
 * buffer of kSide by kSide. ffmpeg makes the test files and also decodes them to the same size as
 * a reference, and each drawn frame must match that reference within a tolerance per codec. Frames
 * are asked for out of order and past the end, and files that are not AVIs, or carry no video,
 * must be refused with a reason in the last error. Every test is skipped when ffmpeg is missing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/avi/ffmpeg/frame_decoder.h"
#include "platform/avi/ffmpeg/frame_drawer.h"
#include "platform/avi/ffmpeg/video_stream.h"
#include "platform/os/last_error.h"
#include "tests/engine/video/video_files.h"
#include "tests/support/temp_dir.h"

namespace {

using videotest::Bytes;

constexpr int kSide = avi::kFrameBufferSide;

struct Codec {
    const char* name;
    const char* args;
    int tolerance;  // per channel, against ffmpeg's own decode and scale
};

// Largest channel difference between our buffer (lowest row first) and ffmpeg's frame k
// (top row first); -1 when ffmpeg gave no such frame.
int WorstDifference(const std::vector<uint32_t>& buffer, const Bytes& reference, int k) {
    // Four bytes a pixel in the reference; frame k starts k whole frames in.
    size_t frameBytes = size_t(kSide) * kSide * 4;
    // A frame the reference does not reach yields -1, which the callers reject.
    if (reference.size() < (size_t(k) + 1) * frameBytes) return -1;
    const uint8_t* ref = reference.data() + size_t(k) * frameBytes;
    int worst = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Our buffer's rows run bottom first, so reference row y is our row kSide - 1 - y.
            uint32_t ours = buffer[size_t(kSide - 1 - y) * kSide + x];
            const uint8_t* theirs = ref + (size_t(y) * kSide + x) * 4;
            // Byte c of our pixel, counted from the low end, is compared with byte c of the
            // reference pixel for the three colour channels; alpha is not compared.
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int((ours >> (8 * c)) & 0xFF) - theirs[c]));
        }
    return worst;
}

class AviDecodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both the test files and the reference need ffmpeg.
        if (!videotest::HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    }
    kxtest::TempDir dir;
};

// MJPEG, raw video and MS Video 1, each at the buffer's size and at a size that must be
// scaled, frames read in an order that goes forward, repeats, jumps and goes back.
TEST_F(AviDecodeTest, FramesMatchWhatFfmpegDecodes) {
    const Codec codecs[] = {
        {"mjpeg", "-c:v mjpeg -q:v 3 -pix_fmt yuvj420p", 2},
        {"rawvideo", "-c:v rawvideo -pix_fmt bgr24", 1},
        {"msvideo1", "-c:v msvideo1 -g 4", 1},
    };
    const int sizes[][2] = {{256, 256}, {320, 240}};
    // Forward, the same frame twice, a jump ahead, back, to the last frame, back to the start and
    // forward again.
    const uint32_t order[] = {0, 1, 2, 2, 7, 3, 11, 0, 5};
    for (const Codec& codec : codecs) {
        for (const auto& size : sizes) {
            std::string path = dir.file(std::string(codec.name) + std::to_string(size[0]) + ".avi");
            // Twelve frames; the second size is not square, so the drawer must scale it.
            ASSERT_TRUE(videotest::MakeAvi(path, size[0], size[1], 12, 10, codec.args)) << codec.name;
            // ffmpeg's own decode of every frame, scaled to the buffer's size.
            Bytes reference = videotest::FfmpegFrames(path, kSide, kSide);
            auto stream = avi::VideoStream::Open(path);
            ASSERT_TRUE(stream) << os::LastError();
            EXPECT_EQ(stream->Info().width, size[0]);
            EXPECT_EQ(stream->Info().height, size[1]);
            EXPECT_EQ(stream->Info().length, 12u);
            // Sample 12, the end of the twelve frames, must map to 1200.
            EXPECT_EQ(stream->SampleToTime(12), 1200u);
            auto decoder = avi::FrameDecoder::Open(*stream);
            ASSERT_TRUE(decoder) << os::LastError();
            avi::FrameDrawer drawer;
            std::vector<uint32_t> buffer(size_t(kSide) * kSide);
            for (uint32_t n : order) {
                const AVFrame* frame = decoder->GetFrame(n);
                ASSERT_NE(frame, nullptr) << codec.name << " frame " << n;
                // Each frame is drawn into the same buffer, replacing the previous one.
                ASSERT_TRUE(drawer.Draw(*frame, buffer.data()));
                int worst = WorstDifference(buffer, reference, int(n));
                EXPECT_GE(worst, 0);
                EXPECT_LE(worst, codec.tolerance) << codec.name << " " << size[0] << " frame " << n;
                // Opaque: the texture copy must not make the picture see-through.
                EXPECT_EQ(buffer[1000] >> 24, 0xFFu);
            }
        }
    }
}

// Only three frames; frames 5 and 9 must give frame 2, and frame 0 must still decode after asking
// beyond the end.
TEST_F(AviDecodeTest, FramesPastTheEndGiveTheLastOne) {
    std::string path = dir.file("short.avi");
    ASSERT_TRUE(videotest::MakeAvi(path, 64, 64, 3, 10, "-c:v mjpeg"));
    Bytes reference = videotest::FfmpegFrames(path, kSide, kSide);
    auto stream = avi::VideoStream::Open(path);
    ASSERT_TRUE(stream);
    auto decoder = avi::FrameDecoder::Open(*stream);
    ASSERT_TRUE(decoder);
    avi::FrameDrawer drawer;
    std::vector<uint32_t> buffer(size_t(kSide) * kSide);
    for (uint32_t n : {5u, 9u}) {
        const AVFrame* frame = decoder->GetFrame(n);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(drawer.Draw(*frame, buffer.data()));
        EXPECT_LE(WorstDifference(buffer, reference, 2), 2);
    }
    ASSERT_NE(decoder->GetFrame(0), nullptr);
}

// An empty file, plain text, and a RIFF header whose AVI body is missing; each must set a last
// error.
TEST_F(AviDecodeTest, FilesThatAreNoAviAreRefusedWithAReason) {
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty.avi", {}},
        {"text.avi", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"riff.avi", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}},
    };
    for (const Case& c : cases) {
        videotest::WriteAll(dir.file(c.name), c.bytes);
        os::ClearLastError();
        EXPECT_FALSE(avi::VideoStream::Open(dir.file(c.name))) << c.name;
        EXPECT_FALSE(os::LastError().empty()) << c.name;
    }
    // A file that does not exist is also refused.
    EXPECT_FALSE(avi::VideoStream::Open(dir.file("missing.avi")));
    // Another container ffmpeg reads is still not an AVI.
    std::string mkv = dir.file("clip.mkv");
    ASSERT_TRUE(videotest::MakeAvi(mkv, 64, 64, 3, 10, "-c:v mjpeg"));
    // The Matroska file is made by the same helper; ffmpeg picks the container from the name, and
    // the stream must still refuse it.
    EXPECT_FALSE(avi::VideoStream::Open(mkv));
    // An AVI with sound only has no video stream.
    std::string wavOnly = dir.file("sound.avi");
    // A short sine tone as uncompressed sound written to an AVI, with no video stream at all.
    ASSERT_TRUE(
        videotest::Run("ffmpeg -nostdin -y -v error -f lavfi -i sine=duration=0.2 -c:a pcm_s16le '" + wavOnly + "'"));
    os::ClearLastError();
    EXPECT_FALSE(avi::VideoStream::Open(wavOnly));
    EXPECT_NE(os::LastError().find("no video"), std::string::npos) << os::LastError();
}

// The file is made as Intro.AVI and opened as intro.avi.
TEST_F(AviDecodeTest, NamesAreMatchedWithoutRegardToCase) {
    std::string path = dir.file("Intro.AVI");
    ASSERT_TRUE(videotest::MakeAvi(path, 64, 64, 2, 10, "-c:v mjpeg"));
    EXPECT_TRUE(avi::VideoStream::Open(dir.file("intro.avi")));
}

}  // namespace
