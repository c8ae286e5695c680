// The real program in a real X window (Xvfb), played through xdotool as a person would:
// keys held down for a moment, never faster than a hand. Skipped where Xvfb, xdotool or
// ImageMagick's import are missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "game/flow/high_score_table.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool OnPath(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Starts a program with its own environment and working directory; its output goes to
// `log`.
pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& dir,
            const std::string& log) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    std::vector<char*> args, vars;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : env) vars.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    vars.push_back(nullptr);
    execve(args[0], args.data(), vars.data());
    _exit(127);
}

std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) text.append(buffer.data(), n);
        pclose(pipe);
    }
    return text;
}

// Ends a started program that is still running when the test stops early.
struct KillOnExit {
    pid_t pid;
    ~KillOnExit() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// An X server of its own. Xvfb takes the display number itself (-displayfd) and tells it
// when it is ready: two tests, or two test runs, that look for a free number at the same
// time would otherwise both find the same one and share a server.
class VirtualDisplay {
public:
    VirtualDisplay(const std::string& log) {
        int ready[2];
        if (pipe(ready) != 0) return;
        const pid_t pid = fork();
        if (pid == 0) {
            int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            dup2(ready[1], 3);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        std::string number;
        pollfd waiting{ready[0], POLLIN, 0};
        char c = 0;
        while (poll(&waiting, 1, 10000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        close(ready[0]);
        if (pid > 0 && !number.empty() && c == '\n') {
            pid_ = pid;
            name_ = ":" + number;
        } else if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Up() const { return pid_ > 0; }
    const std::string& Name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// What the player sees: the game window's pixels, 800 by 600, 3 bytes each.
struct Screen {
    std::string rgb;
    bool Valid() const { return rgb.size() == 800u * 600u * 3u; }
    // Pixels close to white in the rectangle.
    int WhitePixels(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = reinterpret_cast<const unsigned char*>(rgb.data()) + (y * 800 + x) * 3;
                n += p[0] >= 230 && p[1] >= 230 && p[2] >= 230;
            }
        return n;
    }
    // Pixels of the play screen's "Score: N" line, bright green at the bottom: it grows
    // with the number's digits.
    int ScoreInk() const {
        int n = 0;
        for (int y = 565; y < 598; ++y)
            for (int x = 300; x < 520; ++x) {
                const unsigned char* p = reinterpret_cast<const unsigned char*>(rgb.data()) + (y * 800 + x) * 3;
                n += p[1] >= 180 && p[0] < 120 && p[2] < 120;
            }
        return n;
    }
    bool ShowsScore() const { return Valid() && ScoreInk() > 40; }
    // White lines of text centred above and in the middle of the screen: "G A M E  O V E R"
    // and "FINAL SCORE: ..." on the game-over screen, "Congratulations! ..." and "Please
    // Enter your name:" on the name entry (a wave intro has the middle one only).
    bool ShowsMiddleText() const {
        return WhitePixels(300, 164, 500, 188) > 100 && WhitePixels(250, 288, 550, 312) > 150;
    }
};

class Player {
public:
    Player(const std::string& display, const std::string& window) : display_(display), window_(window) {}

    void Hold(const std::string& key, int ms = 120) {
        Run("keydown " + key);
        Sleep(ms);
        Run("keyup " + key);
        Sleep(150);
    }
    void Type(const std::string& letters) {
        for (char c : letters) Hold(std::string(1, c));
    }
    void MoveMouse(int x, int y) {
        Run("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
    }
    Screen Look() const {
        return {Output("DISPLAY=" + display_ + " import -silent -window " + window_ + " -depth 8 rgb:- 2>/dev/null")};
    }

private:
    void Run(const std::string& command) const {
        std::system(("DISPLAY=" + display_ + " xdotool " + command + " >/dev/null 2>&1").c_str());
    }
    std::string display_, window_;
};

// Waits for the condition, looking every `everyMs`; false at the deadline.
bool WaitUntil(Clock::time_point deadline, const std::function<bool()>& condition, int everyMs = 200) {
    while (Clock::now() < deadline) {
        if (condition()) return true;
        Sleep(everyMs);
    }
    return false;
}

bool WaitFor(int seconds, const std::function<bool()>& condition, int everyMs = 200) {
    return WaitUntil(Clock::now() + std::chrono::seconds(seconds), condition, everyMs);
}

TEST(RealWindow, PlayedFromIntroToCreditsAsAPlayerWould) {
    if (!OnPath("Xvfb") || !OnPath("xdotool") || !OnPath("import")) {
        GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick's import";
    }
    const std::string program = std::string(KX_BIN_DIR) + "/zelvorin";
    ASSERT_TRUE(fs::exists(program));
    kxtest::TempDir scratch;
    const fs::path run = scratch.path() / "run", temp = scratch.path() / "tmp";
    fs::create_directories(run);
    fs::create_directories(temp);
    VirtualDisplay display(scratch.file("xvfb.log"));
    ASSERT_TRUE(display.Up()) << "Xvfb did not start";

    const pid_t game = Start({program},
                             {"DISPLAY=" + display.Name(), "KESTRIX_WINDOWED=1", "SDL_AUDIODRIVER=dummy",
                              "TMPDIR=" + temp.string(), "HOME=" + scratch.path().string()},
                             run.string(), scratch.file("zelvorin.log"));
    KillOnExit gameGuard{game};
    std::string window;
    ASSERT_TRUE(WaitFor(20, [&] {
        window = Output("DISPLAY=" + display.Name() + " xdotool search --name '^Zelvorin!$' 2>/dev/null");
        while (!window.empty() && (window.back() == '\n' || window.back() == ' ')) window.pop_back();
        window = window.substr(0, window.find('\n'));
        return !window.empty();
    })) << "no game window";
    Player player(display.Name(), window);
    Sleep(1000);

    player.Hold("space");  // the intro video
    player.Hold("space");  // the title picture
    Sleep(500);
    player.MoveMouse(20, 20);  // off every item
    Sleep(300);
    // Each picture screen and the table, opened and left again.
    for (int item = 1; item <= 3; ++item) {
        player.MoveMouse(20, 20);
        Sleep(200);
        for (int down = 0; down <= item; ++down) player.Hold("Down");
        player.Hold("Return");
        Sleep(500);
        EXPECT_FALSE(player.Look().ShowsScore());
        player.Hold("Escape");
        Sleep(300);
    }

    // Games until one scores: fire while sweeping left and right for a while, then wait for
    // the game to end; a score of 0 goes back to the menu without a name entry.
    bool nameEntry = false;
    const auto gamesFrom = Clock::now();
    const auto gamesUntil = gamesFrom + std::chrono::seconds(55);
    int games = 0;
    for (; !nameEntry && Clock::now() < gamesUntil - std::chrono::seconds(10); ++games) {
        player.MoveMouse(20, 20);
        Sleep(200);
        player.Hold("Down");
        player.Hold("Return");
        ASSERT_TRUE(WaitFor(10, [&] { return player.Look().ShowsScore(); })) << "the game did not start";
        int pass = 0;
        const int zeroInk = player.Look().ScoreInk();
        bool scored = false;
        // Fire, sweeping a little, until the score has a second digit; then stand still
        // and let the cannon be hit.
        const bool over = WaitUntil(
            gamesUntil,
            [&] {
                const Screen screen = player.Look();
                if (!screen.Valid()) return false;
                if (screen.ShowsMiddleText()) {
                    nameEntry = !screen.ShowsScore();
                    return true;
                }
                scored = scored || (screen.ShowsScore() && screen.ScoreInk() > zeroInk + 15);
                if (scored) return false;
                const char* sweep[] = {"space", "space", "Left",  "space", "space", "Right",
                                       "space", "space", "Right", "space", "space", "Left"};
                player.Hold(sweep[pass++ % 12], 150);
                return false;
            },
            200);
        if (!over) {
            player.Hold("Escape");  // a game that goes on too long is left for another
            continue;
        }
        if (!nameEntry) {
            player.Hold("a");  // leaves the game-over screen
            nameEntry = WaitFor(3, [&] {
                const Screen s = player.Look();
                return s.ShowsMiddleText() && !s.ShowsScore();
            });
        }
        Sleep(500);
    }
    ASSERT_TRUE(nameEntry) << "no game scored in " << games << " games";
    std::printf("a game scored in game %d after %d s\n", games,
                int(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - gamesFrom).count()));
    player.Type("ace");
    player.Hold("Return");
    Sleep(500);

    // The table shows it; then exit and the closing credits, left with a key.
    player.MoveMouse(20, 20);
    Sleep(200);
    player.Hold("Down");
    player.Hold("Down");
    player.Hold("Down");
    player.Hold("Return");
    Sleep(500);
    const Screen table = player.Look();
    player.Hold("Escape");
    player.Hold("Down");
    player.Hold("Down");
    player.Hold("Return");  // exit
    Sleep(1000);
    player.Hold("space");  // the credits

    int status = -1;
    const bool ended = WaitFor(10, [&] { return waitpid(game, &status, WNOHANG) == game; });
    ASSERT_TRUE(ended) << "the program did not end";
    gameGuard.pid = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::ifstream in(run / "HISCORES.DAT", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 172u);
    const HighScoreTable stored = DecodeHighScoreTable(reinterpret_cast<const uint8_t*>(bytes.data()));
    EXPECT_STREQ(stored.entries[0].name.Text(), "ace            ");
    EXPECT_GT(stored.entries[0].score, 0u);
    EXPECT_TRUE(table.Valid());
    EXPECT_TRUE(fs::is_empty(temp)) << "the private temporary directory is gone";
    EXPECT_FALSE(fs::exists(run / "HISCORES.DAT.new"));
}

// Started where there is no display (an ssh session, a text console, a service), each program
// ends through its runtime error, saying what to set, instead of running on unseen.
TEST(RealProgram, WithoutADisplayEndsWithAnErrorThatSaysSo) {
    kxtest::TempDir scratch;
    const fs::path run = scratch.path() / "run", temp = scratch.path() / "tmp";
    fs::create_directories(run);
    fs::create_directories(temp);
    // No DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER: whatever window system SDL finds.
    const std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy", "TMPDIR=" + temp.string(),
                                          "HOME=" + scratch.path().string(), "KESTRIX_WINDOWED=1"};
    for (const char* name : {"zelvorin", "kestrix-demo", "kestrix-3d-demo"}) {
        SCOPED_TRACE(name);
        const std::string program = std::string(KX_BIN_DIR) + "/" + name;
        ASSERT_TRUE(fs::exists(program));
        const std::string log = scratch.file(std::string(name) + ".log");
        const pid_t child = Start({program}, env, run.string(), log);
        KillOnExit guard{child};
        int status = -1;
        // Far longer than it takes; only a program that runs on unseen misses it.
        ASSERT_TRUE(WaitFor(
            10, [&] { return waitpid(child, &status, WNOHANG) == child; }, 20))
            << "still running without a display";
        guard.pid = -1;
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::ifstream in(log);
        const std::string said((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(said.find("Runtime Error: CreateDXWindow : Cannot create window"), std::string::npos) << said;
        EXPECT_NE(said.find("no display"), std::string::npos) << said;
        EXPECT_NE(said.find("set DISPLAY or WAYLAND_DISPLAY"), std::string::npos) << said;
    }
    EXPECT_TRUE(fs::is_empty(temp));
}

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Installed into a prefix of its own, the game is started as a player starts it: from
// another directory, under a real display, through the menu to F12 and out again. Its
// files land in the data folder under $HOME, nothing in the current directory; it also
// starts from the root directory.
TEST(InstalledGame, StartsAnywhereAndKeepsThePlayersFilesInTheDataFolder) {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    kxtest::TempDir scratch;
    const fs::path prefix = scratch.path() / "prefix", home = scratch.path() / "home", run = scratch.path() / "run",
                   temp = scratch.path() / "tmp";
    for (const fs::path& d : {home, run, temp}) fs::create_directories(d);
    const std::string install = "cmake --install '" KX_BUILD_DIR "' --prefix '" + prefix.string() +
                                "' --component game >'" + scratch.file("install.log") + "' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << FileText(scratch.file("install.log"));
    const std::string program = (prefix / "bin" / "zelvorin").string();
    ASSERT_TRUE(fs::exists(program));
    ASSERT_TRUE(fs::exists(prefix / "libexec/zelvorin/kestrix-avi-decoder"));
    ASSERT_FALSE(fs::exists(prefix / "bin/kestrix-avi-decoder")) << "the decoder must be found in libexec";

    VirtualDisplay display(scratch.file("xvfb.log"));
    ASSERT_TRUE(display.Up()) << "Xvfb did not start";
    const std::string log = scratch.file("zelvorin.log");
    const pid_t game = Start(
        {program, "--window"},
        {"DISPLAY=" + display.Name(), "SDL_AUDIODRIVER=dummy", "TMPDIR=" + temp.string(), "HOME=" + home.string()},
        run.string(), log);
    KillOnExit gameGuard{game};
    std::string window;
    ASSERT_TRUE(WaitFor(20,
                        [&] {
                            window = Output("DISPLAY=" + display.Name() +
                                            " xdotool search --name '^Zelvorin!$' 2>/dev/null");
                            window = window.substr(0, window.find('\n'));
                            return !window.empty();
                        }))
        << "no game window: " << FileText(log);
    Player player(display.Name(), window);
    Sleep(1500);           // into the intro video, which the decoder from libexec/ plays
    player.Hold("space");  // the intro video
    player.Hold("space");  // the title picture
    Sleep(500);
    player.Hold("F12");  // in the menu
    Sleep(300);
    player.Hold("Escape");  // the closing credits
    Sleep(800);
    player.Hold("space");
    int status = -1;
    ASSERT_TRUE(WaitFor(10, [&] { return waitpid(game, &status, WNOHANG) == game; })) << "the program did not end";
    gameGuard.pid = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << FileText(log);

    const fs::path data = home / ".local/share/zelvorin";
    EXPECT_EQ(FileText(data / "HISCORES.DAT").size(), 172u);
    EXPECT_GT(fs::file_size(data / "sshot0000.bmp"), 800u * 600u);
    EXPECT_TRUE(fs::is_empty(run)) << "nothing is written to the current directory";
    EXPECT_TRUE(fs::is_empty(temp));
    EXPECT_EQ(FileText(log).find("cannot play"), std::string::npos) << FileText(log);

    // From the root directory, headless: it finds its pack and runs until asked to end.
    const pid_t fromRoot =
        Start({program},
              {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TMPDIR=" + temp.string(), "HOME=" + home.string()},
              "/", log);
    KillOnExit rootGuard{fromRoot};
    Sleep(2500);
    ASSERT_EQ(waitpid(fromRoot, nullptr, WNOHANG), 0) << "ended by itself: " << FileText(log);
    kill(fromRoot, SIGTERM);
    ASSERT_TRUE(WaitFor(
        5, [&] { return waitpid(fromRoot, &status, WNOHANG) == fromRoot; }, 50));
    rootGuard.pid = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << FileText(log);
}

// Asked to end (SIGTERM, as a session ending or `kill` does), the program leaves whatever
// screen it is on and every one after it, and exits normally, its temporary files gone.
TEST(RealProgram, EndsAtOnceWhenAskedToTerminate) {
    const std::string program = std::string(KX_BIN_DIR) + "/zelvorin";
    kxtest::TempDir scratch;
    const fs::path run = scratch.path() / "run", temp = scratch.path() / "tmp";
    fs::create_directories(run);
    fs::create_directories(temp);
    const std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TMPDIR=" + temp.string(),
                                          "HOME=" + scratch.path().string()};
    for (int afterMs : {1500, 4000}) {  // in the intro, and in the menu
        const pid_t game = Start({program}, env, run.string(), scratch.file("zelvorin.log"));
        KillOnExit guard{game};
        Sleep(afterMs);
        ASSERT_EQ(waitpid(game, nullptr, WNOHANG), 0) << "ended by itself";
        kill(game, SIGTERM);
        int status = -1;
        ASSERT_TRUE(WaitFor(
            5, [&] { return waitpid(game, &status, WNOHANG) == game; }, 50))
            << "still running";
        guard.pid = -1;
        ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of ending";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(fs::is_empty(temp)) << "after " << afterMs << " ms";
    }
}

}  // namespace
