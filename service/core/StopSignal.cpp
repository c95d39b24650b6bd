#include "service/core/StopSignal.h"

namespace prixolo::service {

void StopSignal::Raise() {
    {
        // Under the lock, so a wait between its look at the flag and its sleep cannot miss it.
        const std::lock_guard<std::mutex> lock(mutex_);
        flag_ = true;
    }
    raised_.notify_all();
}

bool StopSignal::WaitUntil(std::chrono::system_clock::time_point deadline) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return raised_.wait_until(lock, deadline, [this] { return flag_.load(); });
}

}  // namespace prixolo::service
