// kestrix-netchat as a person meets it: three chat programs on 127.0.0.1, the host's process
// frozen and then killed, and what the others print about it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/peer/peer_harness.h"

// Passed to posix_spawn so the child inherits the test's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// One kestrix-netchat process: lines typed into it, lines it printed read back.
class Chat {
public:
    explicit Chat(std::vector<std::string> args) {
        args.insert(args.begin(), std::string(KX_BIN_DIR) + "/kestrix-netchat");
        int in[2], out[2];
        // If either pipe fails, pid_ stays -1 and Started reports false.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        // dup2 onto descriptors 0 and 1 clears close-on-exec there, so the child keeps only these
        // pipe ends; its standard error is inherited.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<char*> argv;
        // argv points into args, which outlives the posix_spawn call.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        // The parent drops the child's ends so the child sees end of input when in_ closes, and
        // read returns 0 once the child exits.
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~Chat() {
        // After end of input the child gets 3 seconds, polled every 10 ms, before SIGKILL; reaping
        // it either way leaves no zombie.
        if (in_ >= 0) close(in_);  // end of input: the program leaves by itself
        if (pid_ > 0) {
            auto until = Clock::now() + std::chrono::seconds(3);
            while (waitpid(pid_, nullptr, WNOHANG) == 0) {
                if (Clock::now() > until) {
                    kill(pid_, SIGKILL);
                    waitpid(pid_, nullptr, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        if (out_ >= 0) close(out_);
    }
    bool Started() const { return pid_ > 0; }
    void Type(const std::string& line) {
        std::string text = line + "\n";
        ASSERT_EQ(write(in_, text.data(), text.size()), ssize_t(text.size()));
    }
    void Signal(int signal) {
        kill(pid_, signal);
        if (signal == SIGKILL) {
            // A killed child is reaped and pid_ cleared so the destructor neither waits on nor
            // signals that pid again; SIGSTOP leaves it as is.
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    // Whether a line holding `text` was printed, waiting for it at most `milliseconds`.
    bool Printed(const std::string& text, int milliseconds = 5000) {
        auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            // Lines already read are searched first, so text printed before the call still counts,
            // and a line can match more than once.
            for (const std::string& line : lines_)
                if (line.find(text) != std::string::npos) return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return false;
            pollfd fd{out_, POLLIN, 0};
            // A timeout or interrupted poll loops back, where the remaining time is recomputed and
            // may end the wait.
            if (poll(&fd, 1, int(left)) <= 0) continue;
            char buffer[4096];
            ssize_t got = read(out_, buffer, sizeof buffer);
            // End of file means the program exited, so the text can no longer appear.
            if (got <= 0) return false;
            pending_.append(buffer, size_t(got));
            // A trailing partial line stays in pending_ until its newline arrives.
            for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
                lines_.push_back(pending_.substr(0, end));
                pending_.erase(0, end + 1);
            }
        }
    }
    std::string Transcript() const {
        std::string all;
        for (const std::string& line : lines_) all += line + "\n";
        return all;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string pending_;
    std::vector<std::string> lines_;
};

TEST(NetChat, AFrozenThenKilledHostIsReportedAndTheNextHostTakesOverWithinSeconds) {
    // Each join waits for the previous one, so Bob is in before Cid joins and Cid sees both Ann
    // and Bob.
    const std::string port = std::to_string(peer_harness::FreeUdpPort());
    Chat ann({"host", "Ann", port});
    ASSERT_TRUE(ann.Started());
    ASSERT_TRUE(ann.Printed("* hosting \"Ann's chat\"")) << ann.Transcript();
    Chat bob({"join", "Bob", "127.0.0.1", port});
    ASSERT_TRUE(bob.Printed("* joined the session")) << bob.Transcript();
    Chat cid({"join", "Cid", "127.0.0.1", port});
    ASSERT_TRUE(cid.Printed("* joined the session")) << cid.Transcript();
    ASSERT_TRUE(cid.Printed("* Ann@127.0.0.1 joined (the host)")) << cid.Transcript();
    ASSERT_TRUE(cid.Printed("* Bob@127.0.0.1 joined")) << cid.Transcript();
    ASSERT_TRUE(bob.Printed("* Cid@127.0.0.1 joined")) << bob.Transcript();

    // The stop leaves the host silent for a second before it dies.
    ann.Signal(SIGSTOP);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ann.Signal(SIGKILL);
    // The clock starts at the kill, so the second spent frozen is not counted in agreed.
    auto killed = Clock::now();
    const int limitMs = 10000;
    ASSERT_TRUE(bob.Printed("* Ann@127.0.0.1 left (the host)", limitMs)) << bob.Transcript();
    ASSERT_TRUE(bob.Printed("* you are now the host", limitMs)) << bob.Transcript();
    ASSERT_TRUE(cid.Printed("* Ann@127.0.0.1 left (the host)", limitMs)) << cid.Transcript();
    ASSERT_TRUE(cid.Printed("* Bob@127.0.0.1 is now the host", limitMs)) << cid.Transcript();
    // The four waits run one after another, so this is the time until the slowest of them was
    // seen.
    double agreed = std::chrono::duration<double>(Clock::now() - killed).count();
    bob.Type("still here");
    ASSERT_TRUE(cid.Printed("<Bob> still here", limitMs)) << cid.Transcript();
    double chatting = std::chrono::duration<double>(Clock::now() - killed).count();
    std::printf("[ figures  ] host frozen 1 s then killed: new host shown by all in %.2f s, chat in %.2f s\n", agreed,
                chatting);
    // The goal is three seconds; the margin is for a loaded machine.
    EXPECT_LT(agreed, 4.5);
}

}  // namespace
