/*
 * Runs a helper program as a child through posix_spawn and speaks to it over a SEQPACKET socket
 * pair, one packet per Send or Receive. Any short, oversized, late or failed exchange goes through
 * Fail, which closes the socket and kills and reaps the child. After that, Running() is false and
 * every later call fails at once.
 */
#include "platform/avi/decoder_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/os/last_error.h"

extern char** environ;

namespace avi {

namespace {

std::string ErrnoText(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// A close-on-exec copy above the descriptors the child is given, so that placing one
// cannot overwrite the other.
int MoveHigh(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 10); }

}  // namespace

std::unique_ptr<DecoderProcess> DecoderProcess::Start(const std::string& program, const std::string& argument,
                                                      int socketFd, int sharedFd, int sharedTarget) {
    int pair[2];
    // Both ends are close-on-exec, so the child's end reaches it only as the dup2 copy made by the
    // file actions below.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        os::SetLastError(ErrnoText("cannot make the decoder's socket", errno));
        return nullptr;
    }
    std::unique_ptr<DecoderProcess> p(new DecoderProcess());
    p->socket_ = pair[0];
    // The copies sit at descriptor 10 or above, so with targets such as 3 and 4 no dup2 in the
    // child overwrites a source that is still to be placed.
    int childSocket = MoveHigh(pair[1]);
    int childShared = MoveHigh(sharedFd);
    close(pair[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childSocket, socketFd);
    posix_spawn_file_actions_adddup2(&actions, childShared, sharedTarget);
    // Every descriptor above both targets is closed in the child, whether or not it was
    // close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, std::max(socketFd, sharedTarget) + 1);
    // Default signal handling and nothing blocked, whatever the game set up.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    // posix_spawn returns its error instead of setting errno; a failed copy is reported as EMFILE
    // and nothing is spawned.
    int error = childSocket < 0 || childShared < 0
                    ? EMFILE
                    : posix_spawn(&p->pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (childSocket >= 0) close(childSocket);
    if (childShared >= 0) close(childShared);
    if (error != 0) {
        // With pid_ at -1, the destructor's Stop only closes the socket and kills nothing.
        p->pid_ = -1;
        os::SetLastError(ErrnoText("cannot start " + program, error));
        return nullptr;
    }
    return p;
}

void DecoderProcess::Stop() {
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    // Reaping the child leaves no zombie; only EINTR restarts the wait.
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
    pid_ = -1;
}

void DecoderProcess::Fail(const std::string& reason) {
    // Callers build the reason, errno text included, before this call, so Stop's close and kill
    // cannot alter it.
    Stop();
    os::SetLastError(reason);
}

bool DecoderProcess::Send(const void* message, size_t size) {
    if (!Running()) {
        os::SetLastError("the video decoder has stopped");
        return false;
    }
    for (;;) {
        // MSG_NOSIGNAL turns a vanished child into an error instead of a SIGPIPE.
        ssize_t n = send(socket_, message, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n == ssize_t(size)) return true;
        Fail(n < 0 ? ErrnoText("the video decoder cannot be reached", errno) : "the video decoder cannot be reached");
        return false;
    }
}

bool DecoderProcess::Receive(void* message, size_t size, int timeoutMs) {
    if (!Running()) {
        os::SetLastError("the video decoder has stopped");
        return false;
    }
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole call, so restarts after EINTR or EAGAIN do not lengthen the
    // wait.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0) left = 0;
        pollfd fd = {socket_, POLLIN, 0};
        int ready = poll(&fd, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            Fail(ErrnoText("cannot wait for the video decoder", errno));
            return false;
        }
        if (ready == 0) {
            Fail("the video decoder did not answer within " + std::to_string(timeoutMs) + " ms");
            return false;
        }
        // MSG_TRUNC returns the packet's real length, so an oversized answer fails the size check;
        // 0 means the child closed its end. MSG_DONTWAIT keeps a read after a spurious wakeup from
        // blocking.
        ssize_t n = recv(socket_, message, size, MSG_TRUNC | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n == ssize_t(size)) return true;
        Fail(n == 0 ? "the video decoder stopped" : "the video decoder gave a damaged answer");
        return false;
    }
}

}  // namespace avi
