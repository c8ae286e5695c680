/*
 * Tests the one-line text editor by replaying scripted key events against frame numbers. Keys
 * builds the script, and the TextEditor fixture replays it while calling EditTextLine once per
 * frame, passing true only on the first call. The tests check the edited text and the return
 * value: -1 while editing, 1 after Enter and 0 after Escape. The last test checks the caret's
 * blink by sampling the back buffer.
 */
#include "game/flow/text_editor.h"

#include "tests/game/flow/flow_fixture.h"

namespace {

using namespace flowtest;

// Key codes carried by the scripted events; the tests also send raw codes such as 186 and 190
// directly.
constexpr int kShift = 16, kAlt = 18, kEnter = 13, kEscape = 27, kBackspace = 8;
constexpr int kEnd = 35, kHome = 36, kLeft = 37, kRight = 39, kDelete = 46;

// One key after another, two frames each; "^" before a key holds Shift for it, "@" Alt.
struct Keys {
    std::vector<ScriptEvent> script;
    // Frame of the next event; Press uses two frames and With uses three, and Edit runs until two
    // frames past the last one.
    uint64_t frame = 2;
    Keys& Press(int key) {
        Append(script, Tap(frame, key));
        frame += 2;
        return *this;
    }
    // The modifier goes down one frame before the key and up one frame after it, so only that key
    // sees it held.
    Keys& With(int modifier, int key) {
        script.push_back({frame, EventKind::KeyDown, modifier});
        Append(script, Tap(frame + 1, key));
        script.push_back({frame + 2, EventKind::KeyUp, modifier});
        frame += 3;
        return *this;
    }
    Keys& Type(const char* letters) {
        // Letters are sent as capital codes, so 'a' - 32 gives 'A'; other characters go as their
        // own code, such as 32 for space and 49 for '1'.
        for (const char* c = letters; *c; ++c) Press(*c >= 'a' && *c <= 'z' ? *c - 32 : *c);
        return *this;
    }
};

class TextEditor : public FlowScreens {
protected:
    // Edits an empty line, one frame per call as the name entry does, until the editor
    // ends or the keys are done; the editor's result.
    int32_t Edit(const Keys& keys, String& text) {
        Script(keys.script);
        // Only this first call passes true, which starts the edit; the later calls in the loop
        // pass false.
        int32_t result = EditTextLine(10, 10, text, 15, true);
        // Stops on an end result, once Frame() reaches two frames past the last key, or when
        // UpdateFrame fails.
        while (result == -1 && Frame() < keys.frame + 2 && UpdateFrame()) {
            ClearScreen();
            result = EditTextLine(10, 10, text, 15, false);
            EndFrame();
        }
        return result;
    }
};

TEST_F(TextEditor, KeysAndLimits) {
    const struct {
        const char* what;
        Keys keys;
        const char* text;
    } cases[] = {
        {"letters come out small", Keys().Type("abc"), "abc"},
        {"Shift makes capitals", Keys().With(kShift, 'A').Type("b"), "Ab"},
        {"space and digits", Keys().Type("a 19"), "a 19"},
        {"typing stops at 15", Keys().Type("abcdefghijklmnopq"), "abcdefghijklmno"},
        {"Backspace removes before the cursor",
         Keys().Type("abc").Press(kLeft).Press(kLeft).Press(kBackspace).Type("x"), "xbc"},
        {"Delete removes at the cursor", Keys().Type("abc").Press(kHome).Press(kDelete), "bc"},
        {"Home, Right and End move the cursor",
         Keys().Type("ac").Press(kHome).Press(kRight).Type("b").Press(kEnd).Type("d"), "abcd"},
        {"Left stops at the start, Right at the end",
         Keys().Type("a").Press(kLeft).Press(kLeft).Type("b").Press(kRight).Press(kRight).Type("c"), "bac"},
        {"Backspace at the start and Delete at the end do nothing",
         Keys().Type("ab").Press(kDelete).Press(kHome).Press(kBackspace), "ab"},
        {"editing works in a full line", Keys().Type("abcdefghijklmno").Press(kHome).Press(kDelete).Type("z"),
         "zbcdefghijklmno"},
        {"'!' is not inserted", Keys().Type("a").With(kShift, '1'), "a"},
        {"'%' arrives as Left", Keys().Type("ab").With(kShift, '5').Type("x"), "axb"},
        {"'.' arrives as Delete", Keys().Type("ab").Press(kHome).Press(190), "b"},
        {"'[' typed without Shift is stored as '{'", Keys().With(kAlt, 186), "{"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        String text;
        // None of these scripts ends the edit, so the loop runs out of keys and the result stays
        // -1.
        EXPECT_EQ(Edit(c.keys, text), -1);
        EXPECT_EQ(std::string(text.Text()), c.text);
        FlushKeys();
        // Re-bases start_ on the current frame, because the next case's script again begins at
        // frame 2.
        start_ = os::FrameNumber();
    }
}

TEST_F(TextEditor, EnterAndEscapeEndTheEditKeepingTheText) {
    String text;
    EXPECT_EQ(Edit(Keys().Type("ok").Press(kEnter), text), 1);
    EXPECT_EQ(text, "ok");
    start_ = os::FrameNumber();
    String other;
    EXPECT_EQ(Edit(Keys().Type("no").Press(kEscape), other), 0);
    EXPECT_EQ(other, "no");
}

TEST_F(TextEditor, CaretShowsInTenOfEveryTwentyFrames) {
    SetDrawColor(255, 255, 255, 255);
    SetClearColor(0, 0, 0);
    String text;
    std::vector<bool> shown;
    // This call is call 1 of the blink count, so the loop below starts at call 2.
    EditTextLine(100, 100, text, 15, true);  // the first call counts too
    for (int call = 2; call <= 41; ++call) {
        ASSERT_TRUE(UpdateFrame());
        ClearScreen();
        EditTextLine(100, 100, text, 15, false);
        // Samples the pixel at (100, 101): white where the caret is drawn over the black clear
        // colour.
        shown.push_back((kxtest::BackBufferPicture(100, 101, 1, 1).at(0, 0) & 0xFFFFFF) == 0xFFFFFF);
        EndFrame();
    }
    for (int call = 2; call <= 41; ++call) {
        // Position within each 20-call cycle, from 1 to 20; for example, call 10 gives 10 (shown),
        // call 20 gives 20 (hidden) and call 30 gives 10 again.
        const int blink = (call - 1) % 20 + 1;
        EXPECT_EQ(shown[call - 2], blink >= 10 && blink <= 19) << "call " << call;
    }
}

}  // namespace
