#pragma once

// The lookup shows a point's seconds as a wall-clock time without any time-zone shift, and sends
// its own wall clock, counted as if it were UTC, as the query stamp. Points are therefore served
// shifted by the asker's offset from UTC, which the stamp reveals.

#include <chrono>
#include <string>

#include "service/store/Store.h"

namespace prixolo::service {

// China's offset: used when the stamp is missing or implausible.
constexpr std::chrono::seconds kFallbackOffset = std::chrono::hours(8);

// The asker's offset from UTC: the stamp's seconds (the stamp is milliseconds, the lookup's
// three fixed digits included) minus `now`, rounded to the nearest 15 minutes. A stamp that is
// not a number or lies more than 14 hours away gives the fallback.
std::chrono::seconds AskerOffset(const std::string& stamp, EpochSeconds now);

}  // namespace prixolo::service
