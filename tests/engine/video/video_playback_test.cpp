#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/frame/engine_state.h"
#include "engine/frame/special_folders.h"
#include "engine/frame/test_run.h"
#include "engine/graphics/image_drawing.h"
#include "engine/graphics/images.h"
#include "engine/graphics/pixel_access.h"
#include "engine/graphics/scene.h"
#include "engine/pack/pack_loaders.h"
#include "engine/pack/pack_mount.h"
#include "engine/pack/pack_writer.h"
#include "engine/pack/resource_pack.h"
#include "engine/video/video_list.h"
#include "platform/avi/video_file.h"
#include "platform/os/temp_dir.h"
#include "platform/os/test_seam.h"
#include "tests/engine/video/video_files.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using videotest::Bytes;
using videotest::GifWriter;

std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
    return names;
}

// A GIF of `frames` 4x3 frames; frame n is all index n (default palette) and carries the
// given delay, or no control extension for a delay of -1.
Bytes NumberedGif(const std::vector<int>& delays) {
    GifWriter w("89a", 4, 3);
    w.Screen(false, 0, 0);
    for (size_t n = 0; n < delays.size(); ++n) {
        if (delays[n] >= 0) w.Control(1, delays[n]);
        w.Image(0, 0, 4, 3, std::vector<int>(12, int(n) + 1), 4);
    }
    return w.Finish();
}

// The default palette colour that NumberedGif gives frame n.
uint32_t NumberedColour(int n) {
    const uint32_t colours[] = {0xFF800000u, 0xFF008000u, 0xFF808000u, 0xFF000080u, 0xFF800080u};
    return colours[n];
}

class VideoTest : public kxtest::EngineFixture {
protected:
    void SetUp() override {
        // The run's private temporary directory inside the test's own folder, made afresh,
        // so that files left behind show.
        if (const char* old = getenv("TMPDIR")) savedTmpDir = old;
        setenv("TMPDIR", dir.path().c_str(), 1);
        os::RemovePrivateTempDir();
        Open({.width = 320, .height = 272});
        tempDir = GetSpecialFolder("tempdir").Text();
        // Time moves only when a test says so; it starts well away from 0, which would
        // read as "not started".
        test::StartScriptedRun({}, 0);
        os::test::AdvanceVirtualClock(int64_t(5000) * 1000000);
    }
    void TearDown() override {
        test::EndScriptedRun();
        ClosePack();
        EngineFixture::TearDown();
        os::RemovePrivateTempDir();
        if (savedTmpDir.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", savedTmpDir.c_str(), 1);
    }
    void Advance(int ms) { os::test::AdvanceVirtualClock(int64_t(ms) * 1000000); }
    std::string Save(const std::string& name, const Bytes& bytes) {
        std::string path = dir.file(name);
        videotest::WriteAll(path, bytes);
        return path;
    }
    // The image's texel at (x, row), row 0 being the texture's first row.
    uint32_t Texel(uint32_t image, int x, int row) {
        LockImage(image);
        uint32_t v = ReadLockedPixel(x, row, image);
        UnlockImage(image);
        return v;
    }
    kxtest::TempDir dir;
    std::string tempDir, savedTmpDir;
};

TEST_F(VideoTest, GifDelaysSetTheFramePeriodOnceTheirFrameIsShown) {
    // Frame 0 has no delay, frame 1 a delay of 10 (100 ms), frame 2 of 50 (500 ms).
    uint32_t video = LoadVideo(Save("delays.gif", NumberedGif({-1, 10, 50, 10})).c_str(), false);
    ASSERT_NE(video, 0u);
    EXPECT_EQ(GetImageWidth(video), 4);
    struct Step {
        int advanceMs;
        bool playing;
        uint32_t frameAfter;  // GetVideoFrame after the update
        int shown;            // the frame whose pixels the image holds
    } steps[] = {
        {0, true, 0, 0},                       // first update: frame 0 whatever the time
        {150, true, 0, 0},                     // 200 ms per frame until a frame with a delay is shown
        {60, true, 1, 0},   {10, true, 2, 1},  // frame 1 shown: 100 ms from now on; 220 / 100
        {0, true, 0, 2},                       // frame 2 shown: 500 ms; 220 / 500
        {300, true, 1, 0},                     // frame 0 has no delay: 500 ms stays
        {500, false, 0, 1},                    // frame 1 shown: 100 ms again, and 1020 ms pass the fourth frame
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        Advance(s.advanceMs);
        EXPECT_EQ(UpdateVideo(video), s.playing) << "step " << i;
        EXPECT_EQ(GetVideoFrame(video), s.frameAfter) << "step " << i;
        EXPECT_EQ(Texel(video, 1, 1), NumberedColour(s.shown)) << "step " << i;
    }
}

TEST_F(VideoTest, GifWithoutDelaysShowsFrameZeroWhileTheCounterRunsAndWraps) {
    uint32_t video = LoadVideo(Save("plain.gif", NumberedGif({-1, -1, -1})).c_str(), false);
    ASSERT_NE(video, 0u);
    EXPECT_TRUE(UpdateVideo(video));
    const uint32_t expected[] = {0, 1, 1, 2, 2};
    for (uint32_t want : expected) {
        Advance(100);
        EXPECT_TRUE(UpdateVideo(video));
        EXPECT_EQ(GetVideoFrame(video), want);
        EXPECT_EQ(Texel(video, 0, 0), NumberedColour(0));
    }
    Advance(100);  // 600 ms: past the third frame
    EXPECT_FALSE(UpdateVideo(video));
    EXPECT_EQ(GetVideoFrame(video), 0u);
    Advance(100);  // counts on from the last update that played, 200 ms before
    EXPECT_TRUE(UpdateVideo(video));
    EXPECT_EQ(GetVideoFrame(video), 1u);
}

TEST_F(VideoTest, GifImageHoldsTheAnimationAsDecodedLowestRowFirst) {
    if (!videotest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    std::string path = dir.file("anim.gif");
    ASSERT_TRUE(
        videotest::Run("convert -dispose None -delay 10 -size 20x12 gradient:red-blue \\( -size 20x12 "
                       "xc:none -fill lime -draw 'rectangle 2,1 9,5' \\) '" +
                       path + "'"));
    auto expected = videotest::ImageMagickFrames(path, dir.path().string(), 2);
    uint32_t video = LoadVideo(path.c_str(), false);
    ASSERT_NE(video, 0u);
    for (int n = 0; n < 2; ++n) {
        if (n == 1) Advance(100);
        UpdateVideo(video);
        if (n == 1) {
            Advance(0);
            UpdateVideo(video);  // frame 1 is shown by the update after the one that computed it
        }
        ASSERT_EQ(expected[size_t(n)].size(), 240u);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(Texel(video, x, 11 - y), expected[size_t(n)][size_t(y) * 20 + size_t(x)])
                    << "frame " << n << " at " << x << "," << y;
    }
}

// Widths whose texture rows the device pads, and 256, whose rows it does not: the frame
// lands row by row, lowest row first, with no row shifted.
TEST_F(VideoTest, GifOfAnyWidthFillsItsImageRowByRow) {
    Bytes table;
    for (int i = 0; i < 16; ++i) table.insert(table.end(), {uint8_t(i * 16), uint8_t(255 - i * 8), uint8_t(i * 5)});
    auto index = [](int x, int y) { return (x + 3 * y) % 16; };
    auto colour = [&](int i) {
        return 0xFF000000u | uint32_t(table[size_t(i) * 3]) << 16 | uint32_t(table[size_t(i) * 3 + 1]) << 8 |
               table[size_t(i) * 3 + 2];
    };
    const int h = 4;
    for (int w : {3, 6, 13, 31, 255, 256}) {
        SCOPED_TRACE("width " + std::to_string(w));
        std::vector<int> indices;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) indices.push_back(index(x, y));
        Bytes file = GifWriter("89a", w, h).Screen(true, 3, 0, table).Image(0, 0, w, h, indices, 4).Finish();
        uint32_t video = LoadVideo(Save("w" + std::to_string(w) + ".gif", file).c_str(), false);
        ASSERT_NE(video, 0u);
        ASSERT_TRUE(UpdateVideo(video));
        int wrong = 0;
        LockImage(video);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) wrong += ReadLockedPixel(x, h - 1 - y, video) != colour(index(x, y));
        UnlockImage(video);
        EXPECT_EQ(wrong, 0);
        FreeVideo(video);
    }
}

TEST_F(VideoTest, DrawVideoShowsThePictureUprightAndDrawImageUpsideDown) {
    // Rows: top row index 9 (red), the rest index 12 (blue).
    std::vector<int> indices(4 * 3, 12);
    for (int x = 0; x < 4; ++x) indices[size_t(x)] = 9;
    Bytes file = GifWriter("89a", 4, 3).Screen(false, 0, 0).Image(0, 0, 4, 3, indices, 4).Finish();
    uint32_t video = LoadVideo(Save("rows.gif", file).c_str(), false);
    ASSERT_NE(video, 0u);
    UpdateVideo(video);
    SetImageSize(video, 40, 30);
    SetImageHotSpot(video, 2, 1);
    SetClearColorValue(0xFF000000u);
    ClearScreen();
    BeginScene();
    DrawVideo(video, 12, 6);
    DrawImage(video, 102, 6, 0);
    kxtest::Picture upright = kxtest::BackBufferPicture(10, 5, 40, 30);
    kxtest::Picture mirrored = kxtest::BackBufferPicture(100, 5, 40, 30);
    ASSERT_EQ(upright.width, 40);
    for (int y = 0; y < 30; ++y) {
        if (y % 10 < 2 || y % 10 > 7) continue;  // clear of the rows where texels meet
        uint32_t top = y < 10 ? 0xFFFF0000u : 0xFF0000FFu, bottom = y >= 20 ? 0xFFFF0000u : 0xFF0000FFu;
        EXPECT_EQ(upright.at(20, y) | 0xFF000000u, top) << y;
        EXPECT_EQ(mirrored.at(20, y) | 0xFF000000u, bottom) << y;
    }
    // Nothing drawn outside the quad.
    EXPECT_EQ(kxtest::BackBufferPicture(9, 5, 1, 1).at(0, 0) & 0xFFFFFFu, 0u);
    // DrawVideo leaves alpha blending on, as every opaque draw does.
    EXPECT_EQ(gEngine.graphics.states.render[gfx::kRsAlphaBlendEnable], 1);
}

TEST_F(VideoTest, AviPlaysIntoA256ImageAsFfmpegDecodesItOnTheClock) {
    if (!videotest::HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    std::string path = dir.file("clip.avi");
    ASSERT_TRUE(videotest::MakeAvi(path, 320, 240, 10, 10, "-c:v mjpeg -q:v 3"));
    Bytes reference = videotest::FfmpegFrames(path, 256, 256);
    ASSERT_EQ(reference.size(), size_t(10) * 256 * 256 * 4);
    uint32_t video = LoadVideo(path.c_str(), false);
    ASSERT_NE(video, 0u);
    EXPECT_EQ(GetImageWidth(video), 256);
    EXPECT_EQ(GetImageHeight(video), 256);
    auto worstAgainst = [&](int k) {
        int worst = 0;
        LockImage(video);
        for (int y = 0; y < 256; y += 3)
            for (int x = 0; x < 256; x += 3) {
                uint32_t ours = ReadLockedPixel(x, 255 - y, video);
                const uint8_t* theirs = &reference[((size_t(k) * 256 + size_t(y)) * 256 + size_t(x)) * 4];
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int((ours >> (8 * c)) & 0xFF) - int(theirs[c])));
            }
        UnlockImage(video);
        return worst;
    };
    // 10 frames in 1000 ms: 100 ms each. The image shows the frame computed one update
    // before.
    struct Step {
        int advanceMs;
        bool playing;
        uint32_t frameAfter;
        int shown;
    } steps[] = {{0, true, 0, 0},   {250, true, 2, 0}, {100, true, 3, 2}, {0, true, 3, 3},
                 {300, true, 6, 3}, {90, true, 7, 6},  {310, false, 0, 7}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        Advance(steps[i].advanceMs);
        EXPECT_EQ(UpdateVideo(video), steps[i].playing) << "step " << i;
        EXPECT_EQ(GetVideoFrame(video), steps[i].frameAfter) << "step " << i;
        EXPECT_LE(worstAgainst(steps[i].shown), 2) << "step " << i;
    }
    // After the end it starts over from frame 0, counted from the last update that played.
    Advance(50);
    EXPECT_TRUE(UpdateVideo(video));
    EXPECT_EQ(GetVideoFrame(video), 3u);
    EXPECT_LE(worstAgainst(0), 2);
}

TEST_F(VideoTest, AnUpdateAWholeDurationLaterEndsTheVideo) {
    if (!videotest::HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    std::string path = dir.file("second.avi");
    ASSERT_TRUE(videotest::MakeAvi(path, 64, 48, 10, 10, "-c:v rawvideo -pix_fmt bgr24"));
    uint32_t video = LoadVideo(path.c_str(), false);
    ASSERT_NE(video, 0u);
    EXPECT_TRUE(UpdateVideo(video));
    Advance(1000);
    EXPECT_FALSE(UpdateVideo(video));
    EXPECT_EQ(GetVideoFrame(video), 0u);
}

TEST_F(VideoTest, FilesThatPlayNothingAreRefusedAndUnknownHandlesDoNothing) {
    std::vector<std::string> refused = {
        dir.file("missing.avi"),
        Save("junk.bin", Bytes{'n', 'o', 't', ' ', 'v', 'i', 'd', 'e', 'o'}),
        Save("empty.bin", {}),
        Save("broken.gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0, 0, 0, ';'}),
        Save("huge.gif", GifWriter("89a", 20000, 20000).Screen(false, 0, 0).Image(0, 0, 1, 1, {1}, 2).Finish()),
    };
    if (videotest::HaveTool("ffmpeg")) {
        // A million frames a second: under a millisecond per frame; and no frames at all.
        refused.push_back(dir.file("fast.avi"));
        ASSERT_TRUE(videotest::MakeAvi(refused.back(), 32, 32, 4, 10, "-c:v mjpeg"));
        ASSERT_TRUE(videotest::PatchAviStreamHeader(refused.back(), 1, 1000000, 4));
        refused.push_back(dir.file("none.avi"));
        ASSERT_TRUE(videotest::MakeAvi(refused.back(), 32, 32, 4, 10, "-c:v mjpeg"));
        ASSERT_TRUE(videotest::PatchAviStreamHeader(refused.back(), 1, 10, 0));
        refused.push_back(dir.file("sound.avi"));
        ASSERT_TRUE(videotest::Run("ffmpeg -nostdin -y -v error -f lavfi -i sine=duration=0.1 -c:a pcm_s16le '" +
                                   refused.back() + "'"));
    }
    for (const std::string& path : refused) EXPECT_EQ(LoadVideo(path.c_str(), true), 0u) << path;
    EXPECT_TRUE(gEngine.video.avis.empty());
    EXPECT_TRUE(gEngine.video.gifs.empty());

    uint32_t picture = CreateImage(8, 8, 1);
    for (uint32_t handle : {0u, picture, 77u}) {
        EXPECT_FALSE(UpdateVideo(handle));
        EXPECT_EQ(GetVideoFrame(handle), 0u);
        FreeVideo(handle);
    }
    EXPECT_EQ(GetImageWidth(picture), 8);  // FreeVideo left the plain image alone
}

// Without the decoder program no video can play: the game's maker hears of it once per
// load. A file that is no video is refused quietly.
TEST_F(VideoTest, AMissingDecoderProgramIsWarnedOfAndABadFileIsNot) {
    if (!videotest::HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    std::string clip = dir.file("clip.avi");
    ASSERT_TRUE(videotest::MakeAvi(clip, 32, 32, 4, 10, "-c:v mjpeg"));
    avi::test::SetDecoderProgram(dir.file("no-such-decoder"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadVideo(clip.c_str(), false), 0u);
    std::string said = testing::internal::GetCapturedStderr();
    avi::test::SetDecoderProgram("");
    EXPECT_EQ(said, "kestrix: cannot play " + clip + ": the video decoder program " + dir.file("no-such-decoder") +
                        " is missing\n");

    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadVideo(Save("junk.avi", Bytes{'n', 'o', 't'}).c_str(), false), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(VideoTest, PackVideosLeaveNoFileBehindOnceFreed) {
    Bytes gif = NumberedGif({10, 10});
    std::vector<PackSourceFile> files = {{"anim.gif", gif, kPackMethodPlain},
                                         {"junk.avi", Bytes{'R', 'I', 'F', 'F'}, kPackMethodPlain}};
    bool haveAvi = videotest::HaveTool("ffmpeg");
    if (haveAvi) {
        ASSERT_TRUE(videotest::MakeAvi(dir.file("in.avi"), 64, 48, 5, 10, "-c:v mjpeg"));
        files.push_back({"ZV_VideoIntro.avi", videotest::ReadAll(dir.file("in.avi")), kPackMethodLzrw3a});
    }
    Bytes pack;
    std::string error;
    ASSERT_TRUE(BuildPack103(files, pack, error)) << error;
    std::string packPath = Save("videos.zpk", pack);
    EXPECT_EQ(LoadPackVideo("anim.gif"), 0u);  // no pack yet
    OpenPack(packPath.c_str());

    EXPECT_EQ(LoadPackVideo("junk.avi"), 0u);
    EXPECT_EQ(LoadPackVideo("none.avi"), 0u);
    EXPECT_TRUE(Listing(tempDir).empty());

    const char* names[] = {"anim.gif", "ZV_VideoIntro.avi"};
    for (int i = 0; i < (haveAvi ? 2 : 1); ++i) {
        uint32_t byName = LoadPackVideo(names[i]);
        ASSERT_NE(byName, 0u) << names[i];
        EXPECT_TRUE(UpdateVideo(byName));
        EXPECT_EQ(Listing(tempDir).size(), 1u);
        EXPECT_EQ(videotest::NoChildProcessLeft(), i == 0) << names[i];  // an AVI's decoder runs
        FreeVideo(byName);
        EXPECT_TRUE(Listing(tempDir).empty()) << names[i];
        EXPECT_TRUE(videotest::NoChildProcessLeft()) << names[i];
        EXPECT_EQ(GetImageWidth(byName), 0);  // the image went with it
    }

    // By index the file stays until shutdown; each load has its own file.
    uint32_t first = LoadPackVideoByIndex(0), second = LoadPackVideoByIndex(0), third = LoadPackVideo("anim.gif");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    ASSERT_NE(third, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(Listing(tempDir).size(), 3u);
    FreeVideo(first);
    EXPECT_EQ(Listing(tempDir).size(), 3u);
    FreeAllVideos();
    EXPECT_TRUE(gEngine.video.gifs.empty());
    EXPECT_EQ(Listing(tempDir).size(), 2u);  // the by-name file went with its video
    EXPECT_EQ(GetImageWidth(second), 0);
    ClosePack();
    kxtest::CloseEngine();
    EXPECT_FALSE(fs::exists(tempDir));
    Open({.width = 320, .height = 272});
}

TEST_F(VideoTest, ShutdownFreesEveryVideoAndDeletesTheirFiles) {
    std::string a = Save("a.gif", NumberedGif({10})), b = Save("b.gif", NumberedGif({-1, 20}));
    ASSERT_NE(LoadVideo(a.c_str(), true), 0u);
    ASSERT_NE(LoadVideo(b.c_str(), false), 0u);
    EXPECT_EQ(gEngine.video.gifs.size(), 2u);
    kxtest::CloseEngine();
    EXPECT_TRUE(gEngine.video.gifs.empty());
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
    Open({.width = 320, .height = 272});
}

}  // namespace
