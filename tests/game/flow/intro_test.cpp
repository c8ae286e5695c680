#include "game/flow/intro.h"

#include <map>

#include "game/flow/picture_screen.h"

#include "tests/game/flow/flow_fixture.h"

namespace {

using namespace flowtest;

class Intro : public FlowScreens {};

// A key skips the video; its keys are then flushed, so the title picture waits for a
// further press.
TEST_F(Intro, KeySkipsTheVideoAndTheTitleWaitsForAnotherPress) {
    std::vector<ScriptEvent> script;
    script.push_back({5, EventKind::KeyDown, 'A'});
    script.push_back({5, EventKind::KeyDown, 'B'});  // queued behind A, flushed with the video
    script.push_back({6, EventKind::KeyUp, 'A'});
    script.push_back({6, EventKind::KeyUp, 'B'});
    Append(script, Tap(20, 'C'));
    kxtest::Picture video, title;
    OnFrame([&](uint64_t frame) {
        if (frame == 4) video = Thumbnail();
        if (frame == 12) title = Thumbnail();
    });
    Script(script);
    PlayIntro();
    EXPECT_EQ(Frame(), 20u);
    EXPECT_NE(video.pixels, title.pixels) << "the video, then the title picture";
    EXPECT_TRUE(kxtest::MatchesGolden(title, "game/flow/title.png"));
}

TEST_F(Intro, ClickSkipsEach) {
    Script({{3, EventKind::MouseDown, 1},
            {4, EventKind::MouseUp, 1},
            {8, EventKind::MouseDown, 1},
            {9, EventKind::MouseUp, 1}});
    PlayIntro();
    EXPECT_EQ(Frame(), 9u);
}

// The video, the title and the picture screens wait for no frame time of their own; with
// a driver whose presents do not wait for a display, the clock keeps them to a 60 Hz
// refresh instead of letting them spin.
TEST_F(Intro, ScreensWithoutAFrameWaitAreKeptToTheRefreshByTheClock) {
    std::map<uint64_t, int64_t> at;  // virtual time at each frame
    OnFrame([&](uint64_t frame) { at[frame] = os::test::VirtualNanoseconds(); });
    auto period = [&](uint64_t from, uint64_t to) { return double(at[to] - at[from]) / double(to - from) / 1e6; };
    std::vector<ScriptEvent> script = Tap(60, 'A');
    Append(script, Tap(120, 'B'));
    Append(script, Tap(180, kKeyEscape));
    Script(script);
    PlayIntro();
    ShowPicture("ZV_instructions.jpg");
    ASSERT_EQ(Frame(), 180u);
    for (auto [from, to] : {std::pair<uint64_t, uint64_t>{10, 50}, {70, 110}, {130, 170}}) {
        SCOPED_TRACE("frames " + std::to_string(from) + " to " + std::to_string(to));
        EXPECT_NEAR(period(from, to), 1000.0 / 60.0, 0.5);
    }
}

}  // namespace
