#pragma once

// How many new items one client address may enrol per minute. Addresses are forgotten when their
// minute is over, so the table stays as small as the set of recent askers.

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "service/store/Store.h"

namespace prixolo::service {

class EnrolmentLimits {
  public:
    explicit EnrolmentLimits(int perMinute) : perMinute_(perMinute) {}

    // Counts one enrolment for the address at `now`; false when its minute is used up.
    bool Admit(const std::string& address, EpochSeconds now);

  private:
    struct Window {
        EpochSeconds start{};
        int count = 0;
    };

    const int perMinute_;
    std::mutex mutex_;
    std::map<std::string, Window> windows_;
    EpochSeconds lastSweep_{};
};

}  // namespace prixolo::service
