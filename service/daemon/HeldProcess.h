#pragma once

// A process held by a handle of its own (a pidfd on Linux, a process handle on Windows), so that
// waiting for it and ending it reach that very process even when its pid is recycled meanwhile.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace prixolo::service {

class HeldProcess {
  public:
    // The process `pid` while it runs this program; nothing when it has ended or runs another.
    static std::optional<HeldProcess> Hold(pid_t pid);
    ~HeldProcess();
    HeldProcess(HeldProcess&& other) noexcept;
    HeldProcess& operator=(HeldProcess&&) = delete;
    HeldProcess(const HeldProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Asks for a clean stop (SIGTERM; the stop event on Windows). Nothing when asked, else why not.
    std::optional<std::string> RequestStop() const;
    // Ends it at once (SIGKILL; TerminateProcess). Nothing when done, else why not.
    std::optional<std::string> ForceEnd() const;
    // True once it has ended, waiting up to `bound`.
    bool WaitForEnd(std::chrono::milliseconds bound) const;

  private:
#ifdef _WIN32
    using Handle = void*;
    static constexpr Handle kNone = nullptr;
#else
    // -1 where the kernel has no pidfd: the pid alone, checked again before each signal.
    using Handle = int;
    static constexpr Handle kNone = -1;
#endif
    HeldProcess(pid_t pid, Handle handle) : pid_(pid), handle_(handle) {}

    pid_t pid_;
    Handle handle_;
};

}  // namespace prixolo::service
