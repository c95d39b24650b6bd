#include "service/core/Clock.h"

#include <algorithm>

namespace prixolo::service {

EpochMillis SystemClock::Now() const {
    return std::chrono::duration_cast<EpochMillis>(
        std::chrono::system_clock::now().time_since_epoch());
}

void SystemClock::WaitUntil(EpochMillis until, const StopSignal& stop) {
    stop.WaitUntil(std::chrono::system_clock::time_point(until));
}

EpochMillis ManualClock::Now() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

void ManualClock::WaitUntil(EpochMillis until, const StopSignal&) {
    const std::lock_guard<std::mutex> lock(mutex_);
    now_ = std::max(now_, until);
}

void ManualClock::Set(EpochMillis now) {
    const std::lock_guard<std::mutex> lock(mutex_);
    now_ = now;
}

void ManualClock::Advance(std::chrono::milliseconds by) {
    const std::lock_guard<std::mutex> lock(mutex_);
    now_ += by;
}

}  // namespace prixolo::service
