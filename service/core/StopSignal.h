#pragma once

// A flag raised to end waits: a wait on it ends as soon as it is raised instead of looking at it
// now and then. Work that looks at its own pace (a transfer's progress callback) reads Flag().

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace prixolo::service {

class StopSignal {
  public:
    // Wakes every wait on it.
    void Raise();
    void Lower() { flag_ = false; }
    bool Raised() const { return flag_; }
    const std::atomic<bool>& Flag() const { return flag_; }

    // Returns at `deadline` or once raised, whichever comes first; true when raised.
    bool WaitUntil(std::chrono::system_clock::time_point deadline) const;

  private:
    std::atomic<bool> flag_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable raised_;
};

}  // namespace prixolo::service
