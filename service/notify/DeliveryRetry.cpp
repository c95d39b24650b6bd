#include "service/notify/DeliveryRetry.h"

#include <algorithm>

namespace prixolo::service {

std::optional<EpochSeconds> NextDeliveryAttempt(int failedAttempts, EpochSeconds firstAttemptAt,
                                                EpochSeconds lastAttemptAt) {
    std::chrono::seconds delay = kFirstRetryDelay;
    // Doubling stops at the cap, so no shift ever overflows however many attempts failed.
    for (int attempt = 1; attempt < failedAttempts && delay < kLongestRetryDelay; ++attempt) {
        delay *= 2;
    }
    delay = std::min<std::chrono::seconds>(delay, kLongestRetryDelay);
    const EpochSeconds next = lastAttemptAt + delay;
    if (next > firstAttemptAt + kGiveUpAfter) return std::nullopt;
    return next;
}

}  // namespace prixolo::service
