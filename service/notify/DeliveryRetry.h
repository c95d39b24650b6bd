#pragma once

// When to try a failed delivery again: one minute after the first failure, doubling up to an
// hour between attempts, and no attempt later than 24 hours after the first one.

#include <chrono>
#include <optional>

#include "service/watch/AlertRules.h"

namespace prixolo::service {

constexpr std::chrono::seconds kFirstRetryDelay{60};
constexpr std::chrono::seconds kLongestRetryDelay{60 * 60};
constexpr std::chrono::seconds kGiveUpAfter{24 * 60 * 60};

// `failedAttempts` >= 1 attempts failed, the first at `firstAttemptAt`, the latest at
// `lastAttemptAt`. Nothing: give up.
std::optional<EpochSeconds> NextDeliveryAttempt(int failedAttempts, EpochSeconds firstAttemptAt,
                                                EpochSeconds lastAttemptAt);

}  // namespace prixolo::service
