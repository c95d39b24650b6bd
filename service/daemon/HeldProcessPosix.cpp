#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "service/daemon/HeldProcess.h"
#include "service/daemon/PidFile.h"

namespace prixolo::service {

namespace {

using SteadyClock = std::chrono::steady_clock;

int OpenPidFd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

int SendSignal(int pidFd, pid_t pid, int signal) {
    if (pidFd >= 0) {
        return static_cast<int>(syscall(SYS_pidfd_send_signal, pidFd, signal, nullptr, 0));
    }
    // Without a pidfd the pid may have been recycled since it was opened: look again.
    if (!ProcessAlive(pid) || !IsServiceProgram(pid)) {
        errno = ESRCH;
        return -1;
    }
    return kill(pid, signal);
}

// Nothing when signalled or when it has ended already, else why not.
std::optional<std::string> Signal(int pidFd, pid_t pid, int signal) {
    if (SendSignal(pidFd, pid, signal) == 0 || errno == ESRCH) return std::nullopt;
    return std::strerror(errno);
}

}  // namespace

std::optional<HeldProcess> HeldProcess::Hold(pid_t pid) {
    const int pidFd = OpenPidFd(pid);
    if (pidFd < 0 && errno == ESRCH) return std::nullopt;
    HeldProcess process(pid, pidFd);
    if (!ProcessAlive(pid) || !IsServiceProgram(pid)) return std::nullopt;
    // The pid was checked after the pidfd was opened: while the pidfd's process has not ended,
    // the pid is still its own, so what was checked is the held process.
    if (process.WaitForEnd(std::chrono::milliseconds(0))) return std::nullopt;
    return process;
}

HeldProcess::~HeldProcess() {
    if (handle_ >= 0) close(handle_);
}

HeldProcess::HeldProcess(HeldProcess&& other) noexcept : pid_(other.pid_), handle_(other.handle_) {
    other.handle_ = kNone;
}

std::optional<std::string> HeldProcess::RequestStop() const {
    return Signal(handle_, pid_, SIGTERM);
}

std::optional<std::string> HeldProcess::ForceEnd() const { return Signal(handle_, pid_, SIGKILL); }

bool HeldProcess::WaitForEnd(std::chrono::milliseconds bound) const {
    const auto deadline = SteadyClock::now() + bound;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (handle_ >= 0) {
            // A pidfd reads as ready once its process has ended, zombie or reaped.
            pollfd ended{handle_, POLLIN, 0};
            const int ready =
                poll(&ended, 1, static_cast<int>(std::max<long long>(0, left.count())));
            if (ready > 0) return true;
            if (ready == 0) return false;
            if (errno != EINTR) return !ProcessAlive(pid_);
        } else {
            if (!ProcessAlive(pid_)) return true;
            if (left.count() <= 0) return false;
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(50)));
        }
    }
}

}  // namespace prixolo::service
