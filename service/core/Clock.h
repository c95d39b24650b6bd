#pragma once

// The service's notion of time, so tests can set it.

#include <mutex>

#include "service/core/StopSignal.h"
#include "service/core/Time.h"

namespace prixolo::service {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual EpochMillis Now() const = 0;
    // Returns at `until` or once `stop` is raised, whichever comes first.
    virtual void WaitUntil(EpochMillis until, const StopSignal& stop) = 0;
};

class SystemClock : public Clock {
  public:
    EpochMillis Now() const override;
    void WaitUntil(EpochMillis until, const StopSignal& stop) override;
};

// A clock that moves only when told to, or when something waits on it (the wait then takes no
// real time).
class ManualClock : public Clock {
  public:
    explicit ManualClock(EpochMillis start) : now_(start) {}
    EpochMillis Now() const override;
    void WaitUntil(EpochMillis until, const StopSignal& stop) override;
    void Set(EpochMillis now);
    void Advance(std::chrono::milliseconds by);

  private:
    mutable std::mutex mutex_;
    EpochMillis now_;
};

}  // namespace prixolo::service
