#include "game/flow/intro.h"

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

}  // namespace
