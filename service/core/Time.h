#pragma once

// The service's two kinds of moment. The store keeps whole seconds; the clock, host politeness
// slots and the showing of alerts need finer steps.

#include <chrono>
#include <cstdint>

namespace prixolo::service {

using Seconds = std::int64_t;  // seconds since 1970-01-01 00:00:00 UTC
// A moment on the system clock, in milliseconds since 1970-01-01 00:00:00 UTC.
using EpochMillis = std::chrono::time_point<std::chrono::system_clock, std::chrono::milliseconds>;

// The moment `millis` milliseconds after 1970-01-01 00:00:00 UTC, as the stores keep it.
constexpr EpochMillis MillisSinceEpoch(std::int64_t millis) {
    return EpochMillis(std::chrono::milliseconds(millis));
}
// The whole milliseconds since 1970 of `time`, as the stores keep it.
constexpr std::int64_t MillisCount(EpochMillis time) { return time.time_since_epoch().count(); }

inline Seconds ToSeconds(EpochMillis time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

}  // namespace prixolo::service
