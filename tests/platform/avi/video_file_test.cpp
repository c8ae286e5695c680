// The game's side of AVI decoding: the decoder program started per video, its frames read
// from shared memory, and what happens when that program is missing, stuck, dead or lying.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/avi/ffmpeg/frame_decoder.h"
#include "platform/avi/ffmpeg/frame_drawer.h"
#include "platform/avi/ffmpeg/video_stream.h"
#include "platform/avi/video_file.h"
#include "platform/os/last_error.h"
#include "tests/engine/video/video_files.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr size_t kPixels = size_t(avi::kFrameBufferSide) * avi::kFrameBufferSide;

// The process has ended (a zombie waiting for whoever adopted it counts as ended).
bool ProcessEnded(pid_t pid) {
    if (kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line((std::istreambuf_iterator<char>(stat)), {});
    size_t close = line.rfind(')');
    return close == std::string::npos || line.compare(close, 4, ") Z ") == 0;
}

class VideoFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!videotest::HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
        avi::test::SetDecoderTimeouts(5000, 2000);
    }
    void TearDown() override {
        avi::test::SetDecoderProgram("");
        avi::test::SetDecoderTimeouts(5000, 2000);
    }
    // A stand-in for the decoder program: a shell script.
    std::string FakeDecoder(const std::string& name, const std::string& body) {
        std::string path = dir.file(name);
        videotest::WriteAll(path, videotest::Bytes(body.begin(), body.end()));
        chmod(path.c_str(), 0755);
        return path;
    }
    std::string Clip(int frames = 6) {
        std::string path = dir.file("clip.avi");
        EXPECT_TRUE(videotest::MakeAvi(path, 320, 240, frames, 10, "-c:v mjpeg -q:v 3"));
        return path;
    }
    kxtest::TempDir dir;
};

// The decoder program gives the very bytes that decoding in-process gives, frame by frame,
// in an order that goes forward, repeats, jumps, runs past the end and goes back; each frame
// stays as it is while the next is decoded ahead.
TEST_F(VideoFileTest, FramesAreTheSameAsDecodedInProcess) {
    std::string path = Clip(8);
    auto stream = avi::VideoStream::Open(path);
    ASSERT_TRUE(stream);
    auto decoder = avi::FrameDecoder::Open(*stream);
    ASSERT_TRUE(decoder);
    avi::FrameDrawer drawer;
    std::vector<uint32_t> expected(kPixels);

    auto video = avi::VideoFile::Open(path);
    ASSERT_TRUE(video) << os::LastError();
    EXPECT_EQ(video->Info().width, 320);
    EXPECT_EQ(video->Info().height, 240);
    EXPECT_EQ(video->Info().length, 8u);
    EXPECT_EQ(video->Info().lengthMs, stream->SampleToTime(8));
    for (uint32_t n : {0u, 1u, 1u, 5u, 2u, 12u, 0u}) {
        ASSERT_TRUE(drawer.Draw(*decoder->GetFrame(n), expected.data()));
        const uint32_t* frame = video->DecodeFrame(n);
        ASSERT_NE(frame, nullptr) << "frame " << n << ": " << os::LastError();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // time to decode ahead
        EXPECT_EQ(std::memcmp(frame, expected.data(), avi::kFrameBufferBytes), 0) << "frame " << n;
    }
    EXPECT_GT(avi::test::DecoderPid(*video), 0);
    video.reset();
    EXPECT_TRUE(videotest::NoChildProcessLeft());
}

TEST_F(VideoFileTest, FilesThatAreNoAviAreRefusedWithTheDecodersReason) {
    videotest::WriteAll(dir.file("text.avi"), videotest::Bytes{'h', 'e', 'l', 'l', 'o'});
    os::ClearLastError();
    EXPECT_FALSE(avi::VideoFile::Open(dir.file("text.avi")));
    EXPECT_NE(os::LastError().find("as AVI"), std::string::npos) << os::LastError();
    os::ClearLastError();
    EXPECT_FALSE(avi::VideoFile::Open(dir.file("missing.avi")));
    EXPECT_NE(os::LastError().find("no such file"), std::string::npos) << os::LastError();
    // Letter case is matched as for every file the game opens.
    Clip();
    EXPECT_TRUE(avi::VideoFile::Open(dir.file("CLIP.avi")));
    EXPECT_TRUE(videotest::NoChildProcessLeft());
}

// The platform only records why; warning is its caller's. A missing decoder is told apart
// from a file that is no video, since then no video can play.
TEST_F(VideoFileTest, AMissingDecoderProgramIsRecordedAsTheDecoderFaultAndNotPrinted) {
    std::string path = Clip();
    avi::test::SetDecoderProgram(dir.file("no-such-decoder"));
    auto fault = avi::VideoFile::OpenFault::kFile;
    os::ClearLastError();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(avi::VideoFile::Open(path, &fault));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(fault, avi::VideoFile::OpenFault::kDecoder);
    EXPECT_NE(os::LastError().find("no-such-decoder is missing"), std::string::npos) << os::LastError();

    avi::test::SetDecoderProgram("");
    fault = avi::VideoFile::OpenFault::kDecoder;
    EXPECT_FALSE(avi::VideoFile::Open(dir.file("missing.avi"), &fault));
    EXPECT_EQ(fault, avi::VideoFile::OpenFault::kFile);
}

// Decoders that never answer, crash, or answer out of shape: the open is refused within
// its time limit and the decoder is gone.
TEST_F(VideoFileTest, ADecoderThatFailsToStartRefusesTheVideo) {
    std::string path = Clip();
    avi::test::SetDecoderTimeouts(300, 300);
    const char* scripts[][2] = {
        {"hangs", "#!/bin/sh\nexec sleep 60\n"},
        {"crashes", "#!/bin/sh\nkill -SEGV $$\n"},
        {"mumbles", "#!/bin/sh\nprintf xyz >&3\nexec sleep 60\n"},
        {"exits", "#!/bin/sh\nexit 0\n"},
    };
    for (const auto& script : scripts) {
        avi::test::SetDecoderProgram(FakeDecoder(script[0], script[1]));
        os::ClearLastError();
        EXPECT_FALSE(avi::VideoFile::Open(path)) << script[0];
        EXPECT_NE(os::LastError().find("decoder"), std::string::npos) << script[0] << ": " << os::LastError();
        EXPECT_TRUE(videotest::NoChildProcessLeft()) << script[0];
    }
}

// A decoder that dies or gets stuck while playing: the next frame and every later one fail
// at once, and the process is reaped. The frame already in the buffer needs no decoder.
TEST_F(VideoFileTest, ADecoderThatStopsMidwayFailsTheFramesQuietly) {
    std::string path = Clip();
    avi::test::SetDecoderTimeouts(5000, 300);
    for (int signal : {SIGKILL, SIGSTOP}) {
        auto video = avi::VideoFile::Open(path);
        ASSERT_TRUE(video) << os::LastError();
        ASSERT_NE(video->DecodeFrame(0), nullptr);
        ASSERT_EQ(kill(avi::test::DecoderPid(*video), signal), 0);
        EXPECT_NE(video->DecodeFrame(0), nullptr) << signal;
        // Frame 1 may have been decoded ahead before the decoder stopped, and is then
        // shown; frame 2 needs the stopped decoder, fails, and so does every one after it.
        video->DecodeFrame(1);
        EXPECT_EQ(video->DecodeFrame(2), nullptr) << signal;
        EXPECT_EQ(avi::test::DecoderPid(*video), -1) << signal;
        EXPECT_TRUE(videotest::NoChildProcessLeft()) << signal;
        EXPECT_EQ(video->DecodeFrame(3), nullptr) << signal;
    }
}

// A game that ends without freeing its video (killed, or leaving through exit) does not
// leave the decoder running.
TEST_F(VideoFileTest, TheDecoderEndsWithTheGame) {
    std::string path = Clip();
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t game = fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
        auto video = avi::VideoFile::Open(path);
        pid_t decoder = video ? avi::test::DecoderPid(*video) : -1;
        (void)!write(pipeFds[1], &decoder, sizeof decoder);
        _exit(0);  // the video is never freed
    }
    close(pipeFds[1]);
    pid_t decoder = -1;
    ASSERT_EQ(read(pipeFds[0], &decoder, sizeof decoder), ssize_t(sizeof decoder));
    close(pipeFds[0]);
    waitpid(game, nullptr, 0);
    ASSERT_GT(decoder, 0);
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {
        ended = ProcessEnded(decoder);
        if (!ended) usleep(10000);
    }
    EXPECT_TRUE(ended);
}

}  // namespace
