#pragma once
// The engine up at 800 by 600 on the virtual clock with the game's pack, in a scratch
// current directory, for running the game's screens from an input script.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "engine/frame/test_run.h"
#include "engine/kestrix.h"
#include "game/flow/high_score_file.h"
#include "game/play/background.h"
#include "game/play/game_state.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/temp_dir.h"

// Texts show as texts in failure messages.
inline void PrintTo(const String& text, std::ostream* out) { *out << '"' << text.Text() << '"'; }

namespace flowtest {

using os::test::EventKind;
using os::test::ScriptEvent;

// A key pressed in one frame and let go in the next.
inline std::vector<ScriptEvent> Tap(uint64_t frame, int key) {
    return {{frame, EventKind::KeyDown, key}, {frame + 1, EventKind::KeyUp, key}};
}

inline void Append(std::vector<ScriptEvent>& script, const std::vector<ScriptEvent>& more) {
    script.insert(script.end(), more.begin(), more.end());
}

// Every eighth pixel of the back buffer each way: enough to tell the screens apart.
inline kxtest::Picture Thumbnail() {
    kxtest::Picture whole = kxtest::BackBufferPicture(0, 0, 800, 600);
    kxtest::Picture small;
    if (whole.pixels.empty()) return small;
    small.width = 100;
    small.height = 75;
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x) small.pixels.push_back(whole.at(x * 8, y * 8));
    return small;
}

class FlowScreens : public kxtest::EngineFixture {
protected:
    void SetUp() override {
        gHighScores = HighScoreMemory{};
        gFonts = GameFonts{};
        gScreenSounds = ScreenSounds{};
        gBackground = BackgroundState{};
        Open({.width = 800, .height = 600, .mode = 2, .virtualClock = true});
        OpenPack(KX_BIN_DIR "/ZV.ZPK");
        FlushKeys();
        FlushMouseButtons();
        start_ = os::FrameNumber();
    }
    void TearDown() override {
        test::SetFrameHook(nullptr);
        ClosePack();
        EngineFixture::TearDown();
    }
    // Frames counted from this test's first UpdateFrame (1).
    void Script(std::vector<ScriptEvent> events) {
        for (ScriptEvent& e : events) e.frame += start_;
        os::test::SetScript(events);
    }
    // This test's frame number of the frame running now.
    uint64_t Frame() const { return os::FrameNumber() - start_; }
    void OnFrame(std::function<void(uint64_t frame)> hook) {
        const uint64_t start = start_;
        test::SetFrameHook([hook, start](uint64_t frame) { hook(frame - start); });
    }

    kxtest::TempDir dir_{true};
    uint64_t start_ = 0;
};

}  // namespace flowtest
