#pragma once

// A clock that runs `speed` times faster than the system clock from the moment it is made, so a
// test can watch a day of delivery retries in seconds. Never used with a speed other than 1 in
// normal operation.

#include "service/core/Clock.h"

namespace prixolo::service {

class ScaledClock : public Clock {
  public:
    explicit ScaledClock(double speed);
    EpochMillis Now() const override;
    void WaitUntil(EpochMillis until, const StopSignal& stop) override;

  private:
    SystemClock system_;
    const EpochMillis origin_;
    const double speed_;
};

}  // namespace prixolo::service
