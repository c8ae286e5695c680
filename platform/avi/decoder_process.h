#pragma once
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

namespace avi {

// A helper program run as a child process, spoken to over a socket pair of sequenced
// packets. Every wait has a time limit; a child that breaks the exchange (hangs, dies,
// answers out of shape) is killed and reaped at once, so no call hangs the caller and no
// zombie stays behind. Failures leave their reason in os::LastError.
class DecoderProcess {
public:
    // `program` with `argument` as its one argument, its end of the socket on descriptor
    // `socketFd` and `sharedFd` on `sharedTarget`; no other descriptor of ours reaches it.
    static std::unique_ptr<DecoderProcess> Start(const std::string& program, const std::string& argument, int socketFd,
                                                 int sharedFd, int sharedTarget);
    ~DecoderProcess() { Stop(); }
    DecoderProcess(const DecoderProcess&) = delete;
    DecoderProcess& operator=(const DecoderProcess&) = delete;

    bool Send(const void* message, size_t size);
    // The next message, which must be exactly `size` bytes, within `timeoutMs`.
    bool Receive(void* message, size_t size, int timeoutMs);

    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // Kills the child and waits for its end.
    void Stop();

private:
    DecoderProcess() = default;
    void Fail(const std::string& reason);

    pid_t pid_ = -1;
    int socket_ = -1;
};

}  // namespace avi
