/*
 * Tests stream::Player on MP3 files that sox and lame make at run time, and skips each test when
 * either tool is missing. The player is attached to a sound::Mixer, and playback is driven by the
 * fixture pulling interleaved stereo frames out of Mix. Levels are measured as the RMS of the left
 * channel. Positions and durations are in units of 100 ns, so 10000000 is one second, and the
 * tests read them after each stretch of mixing.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/sound/mixer.h"
#include "platform/sound/sound_types.h"
#include "platform/stream/mp3_stream.h"
#include "tests/support/temp_dir.h"

namespace {

bool HaveTool(const char* tool) {
    // `command -v` exits 0 only when the shell finds the tool, so the check never runs the tool
    // itself.
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// An MP3 of a 440 Hz sine at half scale, made by sox and lame.
std::string MakeMp3(const kxtest::TempDir& dir, const std::string& name, double seconds, int rate, int channels) {
    const std::string wav = dir.file(name + ".wav");
    const std::string mp3 = dir.file(name);
    std::string cmd = "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 '" + wav +
                      "' synth " + std::to_string(seconds) + " sine 440 vol 0.5 && lame --quiet -b 128 '" + wav +
                      "' '" + mp3 + "'";
    // An empty string means the sox or the lame step failed; callers assert on that.
    return std::system(cmd.c_str()) == 0 ? mp3 : std::string();
}

struct Mp3Fixture : ::testing::Test {
    void SetUp() override {
        if (!HaveTool("sox") || !HaveTool("lame")) {
            GTEST_SKIP() << "sox or lame missing";
        }
    }
    kxtest::TempDir dir;
    sound::Mixer mixer;

    // Asks the mixer for `frames` stereo frames of two samples each, whatever the player's own
    // channel count.
    std::vector<int16_t> Mix(int frames) {
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        mixer.Mix(out.data(), frames);
        return out;
    }
};

// Normalises the left channel of frames [from, to) to full scale 32768 and returns the root of the
// mean square. `from` must be below `to`, or the division is by zero.
double Rms(const std::vector<int16_t>& stereo, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) {
        double v = stereo[2 * i] / 32768.0;
        sum += v * v;
    }
    return std::sqrt(sum / (to - from));
}

// Starts at -1, so a GetPosition that fails without writing also shows up as a wrong position.
int64_t Position(stream::Player& p) {
    int64_t t = -1;
    EXPECT_EQ(p.GetPosition(&t), sound::kOk);
    return t;
}

TEST_F(Mp3Fixture, PlaysRunPauseSeekAndEnd) {
    const std::string path = MakeMp3(dir, "tone.mp3", 1.0, 44100, 2);
    ASSERT_FALSE(path.empty());
    auto player = stream::Player::Open(path.c_str(), &mixer);
    ASSERT_NE(player, nullptr);
    int64_t duration = 0;
    ASSERT_EQ(player->GetDuration(&duration), sound::kOk);
    EXPECT_NEAR(duration, 10000000, 300000);  // one second, give or take encoder framing
    EXPECT_EQ(Position(*player), 0);

    // Nothing plays before Run.
    EXPECT_EQ(Rms(Mix(4410), 0, 4410), 0.0);
    EXPECT_EQ(Position(*player), 0);

    ASSERT_EQ(player->Run(), sound::kOk);
    // 22050 frames are half a second, so the position should be 5000000 within 0.1 ms.
    auto out = Mix(22050);
    EXPECT_NEAR(Position(*player), 5000000, 1000);
    // Half-scale sine: -9.03 dB RMS in the source, give or take the codec.
    const double level = Rms(out, 4410, 22050);
    // A half-scale sine peaks at 0.5 and has an RMS of 0.5 / √2 ≈ 0.354, and 20 log10(0.354) ≈
    // -9.03.
    EXPECT_NEAR(20 * std::log10(level), -9.03, 0.6);

    ASSERT_EQ(player->Pause(), sound::kOk);
    EXPECT_EQ(Rms(Mix(4410), 0, 4410), 0.0);
    EXPECT_NEAR(Position(*player), 5000000, 1000);

    // -600 comes out as the -6.0 dB ratio checked below, so volume is in hundredths of a decibel
    // relative to the level at volume 0.
    ASSERT_EQ(player->SetVolume(-600), sound::kOk);
    player->Run();
    out = Mix(4410);
    EXPECT_NEAR(20 * std::log10(Rms(out, 0, 4410) / level), -6.0, 0.1);

    EXPECT_FALSE(player->AtEnd());
    // By now 0.6 s have played. Another full second runs past the one-second file, so the player
    // must report its end and hold its position at the duration.
    Mix(44100);
    EXPECT_TRUE(player->AtEnd());
    EXPECT_EQ(Position(*player), duration);
    EXPECT_EQ(Rms(Mix(4410), 0, 4410), 0.0);

    // Past the end is the end; back to the start plays again.
    ASSERT_EQ(player->SetPosition(INT64_MAX), sound::kOk);
    EXPECT_EQ(Position(*player), duration);
    EXPECT_EQ(player->SetPosition(-1), sound::kErrInvalidParam);
    ASSERT_EQ(player->SetPosition(0), sound::kOk);
    EXPECT_FALSE(player->AtEnd());
    EXPECT_EQ(Position(*player), 0);
    player->SetVolume(0);
    out = Mix(8820);
    // Back at full volume from the start, the second 0.1 s must match the earlier level within
    // 0.02.
    EXPECT_NEAR(Rms(out, 4410, 8820), level, 0.02);

    // Stop keeps the position.
    ASSERT_EQ(player->Stop(), sound::kOk);
    const int64_t stoppedAt = Position(*player);
    Mix(4410);
    EXPECT_EQ(Position(*player), stoppedAt);
    // A volume above 0 is rejected.
    EXPECT_EQ(player->SetVolume(1), sound::kErrInvalidParam);
}

TEST_F(Mp3Fixture, OtherRatesPlayInTheirOwnTime) {
    // Half a second of 22050 Hz mono lasts half a second at the device rate.
    const std::string path = MakeMp3(dir, "low.mp3", 0.5, 22050, 1);
    ASSERT_FALSE(path.empty());
    auto player = stream::Player::Open(path.c_str(), &mixer);
    ASSERT_NE(player, nullptr);
    // rate() and channels() report the file's own format, not the mixer's.
    EXPECT_EQ(player->rate(), 22050);
    EXPECT_EQ(player->channels(), 1);
    player->Run();
    // 11025 mixer frames are 0.25 s at 44100 Hz and must be 0.25 s of the file too, which is
    // 2500000 units. Another 22050 frames take it to 0.75 s, past the 0.5 s end.
    Mix(11025);
    EXPECT_NEAR(Position(*player), 2500000, 1000);
    EXPECT_FALSE(player->AtEnd());
    Mix(22050);
    EXPECT_TRUE(player->AtEnd());
}

TEST_F(Mp3Fixture, KeepsPlayingAfterItsFileIsDeleted) {
    const std::string path = MakeMp3(dir, "gone.mp3", 2.0, 44100, 2);
    ASSERT_FALSE(path.empty());
    auto player = stream::Player::Open(path.c_str(), &mixer);
    ASSERT_NE(player, nullptr);
    // The path is gone before Run, so playback must go on without the file existing.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    player->Run();
    // 83790 frames stop 0.1 s short of the 2 s end, and the RMS covers 1.5 s to 1.9 s.
    auto out = Mix(44100 * 2 - 4410);
    EXPECT_GT(Rms(out, 44100 + 22050, 44100 * 2 - 4410), 0.3);  // the end still decodes: ~0.34
}

TEST_F(Mp3Fixture, DamagedFilesDoNotOpen) {
    const std::string good = MakeMp3(dir, "good.mp3", 1.0, 44100, 2);
    ASSERT_FALSE(good.empty());
    std::ifstream in(good, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    auto write = [&](const std::string& name, const std::vector<char>& b) {
        std::ofstream(dir.file(name), std::ios::binary).write(b.data(), static_cast<long>(b.size()));
        return dir.file(name);
    };
    // A fixed seed makes the noise file the same on every run.
    std::mt19937 rng(7);
    std::vector<char> noise(20000);
    for (char& c : noise) {
        c = static_cast<char>(rng());
    }
    EXPECT_EQ(stream::Player::Open(write("noise.mp3", noise).c_str(), &mixer), nullptr);
    EXPECT_EQ(stream::Player::Open(write("empty.mp3", {}).c_str(), &mixer), nullptr);
    EXPECT_EQ(stream::Player::Open(dir.file("missing.mp3").c_str(), &mixer), nullptr);
    // A header and no audio.
    EXPECT_EQ(stream::Player::Open(write("stub.mp3", {bytes.begin(), bytes.begin() + 40}).c_str(), &mixer), nullptr);

    // Cut in the middle: what is there plays, and it still comes to an end.
    auto half = stream::Player::Open(
        write("half.mp3", {bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2)}).c_str(), &mixer);
    ASSERT_NE(half, nullptr);
    int64_t duration = 0;
    half->GetDuration(&duration);
    // Half of a one-second file should give well under 0.7 s.
    EXPECT_LT(duration, 7000000);
    half->Run();
    // A full second of mixing is more than the half file holds.
    Mix(44100);
    EXPECT_TRUE(half->AtEnd());
}

}  // namespace
