#pragma once

// When an item is looked at next, and how long a host rests after turning us away.

#include <chrono>
#include <random>

#include "service/core/Outcome.h"
#include "service/core/Time.h"

namespace prixolo::service {

struct ScheduleSettings {
    std::chrono::seconds interval = std::chrono::hours(6);
    double jitter = 0.10;  // the interval varies by up to this share either way
    std::chrono::seconds pauseAfter = std::chrono::hours(24 * 180);  // not asked for this long
    std::chrono::seconds firstRetry = std::chrono::minutes(15);      // network errors, 5xx
    std::chrono::seconds longestRetry = std::chrono::hours(24);
    std::chrono::seconds firstCooling = std::chrono::minutes(30);  // 403, 429, captcha, login
    std::chrono::seconds longestCooling = std::chrono::hours(12);
    std::chrono::seconds goneRecheck = std::chrono::hours(24 * 7);  // 404
    int emptiesForBrokenRule = 6;
    // How long a claimed item stays this instance's: longer than any look takes (time-outs,
    // waiting for politeness slots). Other instances take the item over when it ends.
    std::chrono::seconds lease = std::chrono::seconds(600);
};

// The wait before the next look at an item whose look ended in `outcome`; failCount is the
// number of failed looks in a row before this one. Blocked outcomes wait for the host's cooling,
// which the caller adds.
std::chrono::seconds NextCheckDelay(CollectOutcome outcome, int failCount,
                                    const ScheduleSettings& settings, std::mt19937_64& random);

// Items last asked for before this are paused at `now`.
inline EpochSeconds AskedSince(EpochSeconds now, const ScheduleSettings& settings) {
    return now - settings.pauseAfter;
}

// `first` doubled `steps` times, but never past `longest`.
std::chrono::seconds Doubled(std::chrono::seconds first, int steps, std::chrono::seconds longest);

}  // namespace prixolo::service
