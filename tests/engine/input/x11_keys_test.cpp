/*
 * Types real keys with xdotool into an engine window on a private Xvfb server and checks the
 * virtual-key codes the engine queues. The test forks twice. XServer starts Xvfb, and a second
 * child runs the engine loop, drains the key queue each frame, and writes each code to a pipe as a
 * decimal line. The parent types the keys, reads the pipe until the child closes it, and compares
 * the codes. Shift is dropped from the comparison except right before the shifted 1. The test is
 * skipped when either tool is missing.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/frame/engine_state.h"
#include "engine/frame/window.h"
#include "engine/graphics/device_setup.h"
#include "engine/kestrix.h"

namespace {

bool HaveTool(const char* name) {
    // command -v exits 0 only when the shell finds the tool, and all its output is discarded.
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// The child: the engine in a real X window, writing every queued virtual-key code to
// the pipe until it has seen Escape or its time is up.
[[noreturn]] void RunEngineChild(int out, const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("KESTRIX_WINDOWED", "1", 1);
    // The frame is marked active and shown before the graphic mode opens the window.
    gEngine.frame.active = 1;
    gEngine.frame.showCommand = 10;  // shown normally
    SetGraphicMode(800, 600, 32, 2);
    // The time limit ends the child even if Escape never arrives, so the parent is not left
    // reading the pipe forever.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < until) {
        UpdateFrame();
        InputState& in = gEngine.input;
        // The queue is drained straight from its indices, wrapping at 256, instead of through
        // GetKeyChar, so raw virtual-key codes are written rather than translated characters.
        while (in.keyRead != in.keyWrite) {
            uint32_t key = in.keyQueue[in.keyRead];
            in.keyRead = (in.keyRead + 1) & 255;
            dprintf(out, "%u\n", key);
            if (key == 27) done = true;
        }
        EndFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ShutdownEngine();
    // _exit skips the static destructors and atexit handlers of this forked copy of the test
    // process, gtest's included.
    _exit(0);
}

class XServer {
public:
    XServer() {
        // The display number is 90 plus the pid modulo 500, so pid 1234 gives :324.
        display_ = ":" + std::to_string(90 + getpid() % 500);
        pid_ = fork();
        if (pid_ == 0) {
            // The server's stdout and stderr go to /dev/null.
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execlp("Xvfb", "Xvfb", display_.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            // Reached only if exec fails.
            _exit(127);
        }
        // Ready once its socket is there.
        std::string socket = "/tmp/.X11-unix/X" + display_.substr(1);
        // Polls up to 100 times at 50 ms, about 5 seconds, and carries on whether or not the
        // socket appeared.
        for (int i = 0; i < 100 && access(socket.c_str(), F_OK) != 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~XServer() {
        if (pid_ > 0) {
            // Sends SIGTERM, then reaps the server so no zombie is left.
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    std::string display_;
    pid_t pid_ = -1;
};

TEST(RealWindow, TypedKeysReachTheQueueWithTheirVirtualKeyCodes) {
    if (!HaveTool("Xvfb") || !HaveTool("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    XServer server;

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        RunEngineChild(fds[1], server.display());
    }
    // The parent closes its write end so that reading sees end of file once the child exits.
    close(fds[1]);

    // a, Shift+1, Left, F12, keypad +, semicolon (186 by position), then Escape to finish.
    std::string cmd = "DISPLAY=" + server.display() +
                      " xdotool search --sync --name Kestrix windowfocus --sync "
                      "key --delay 60 a shift+1 Left F12 KP_Add semicolon Escape >/dev/null 2>&1";
    // The --sync flags wait for a window named Kestrix and for its focus, and the keys are sent 60
    // ms apart.
    int typed = std::system(cmd.c_str());

    std::vector<unsigned> keys;
    FILE* in = fdopen(fds[0], "r");
    unsigned key = 0;
    while (fscanf(in, "%u", &key) == 1) keys.push_back(key);
    fclose(in);
    int status = 0;
    waitpid(child, &status, 0);
    // Checked only after waitpid, so the child is always reaped first.
    ASSERT_EQ(typed, 0) << "xdotool could not type into the window";
    EXPECT_TRUE(WIFEXITED(status));

    // The X server may report a stray Shift when the window takes the focus, so Shift is
    // checked where it matters: right before the 1 it shifts.
    std::vector<unsigned> withoutShift;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == 16) continue;
        if (keys[i] == 49) {
            EXPECT_TRUE(i > 0 && keys[i - 1] == 16) << "Shift is queued before the key it shifts";
        }
        withoutShift.push_back(keys[i]);
    }
    // In typing order: a 65, the shifted 1 49, Left 37, F12 123, keypad + 107, semicolon 186,
    // Escape 27.
    const std::vector<unsigned> expected = {65, 49, 37, 123, 107, 186, 27};
    EXPECT_EQ(withoutShift, expected);
}

}  // namespace
