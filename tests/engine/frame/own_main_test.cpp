#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the program and waits at most `limit` for it; the exit status, or -1 when it had
// to be killed.
int RunWithin(const std::string& program, std::chrono::seconds limit) {
    pid_t child = fork();
    if (child == 0) {
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0) return -2;
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

}  // namespace

// An engine user's own main (SetGraphicMode, a few frames, ShutdownEngine) runs and ends
// by itself instead of waiting for a window activation that never comes.
TEST(OwnMain, ProgramWithoutTheEntryRunsAndExits) {
    EXPECT_EQ(RunWithin(std::string(KX_BIN_DIR) + "/kx_own_main", std::chrono::seconds(60)), 0);
}
