#pragma once

// The service's two kinds of moment. The stores keep whole seconds; the clock, host politeness
// slots and the showing of alerts need finer steps. Spans between moments are plain
// std::chrono durations.

#include <chrono>
#include <cstdint>

namespace prixolo::service {

// A moment on the system clock, in whole seconds since 1970-01-01 00:00:00 UTC.
using EpochSeconds = std::chrono::time_point<std::chrono::system_clock, std::chrono::seconds>;
// A moment on the system clock, in milliseconds since 1970-01-01 00:00:00 UTC.
using EpochMillis = std::chrono::time_point<std::chrono::system_clock, std::chrono::milliseconds>;

// The moment `seconds` whole seconds after 1970-01-01 00:00:00 UTC, as the stores keep it.
constexpr EpochSeconds SecondsSinceEpoch(std::int64_t seconds) {
    return EpochSeconds(std::chrono::seconds(seconds));
}
// The whole seconds since 1970 of `time`, as the stores keep it and the API and CSV files write it.
constexpr std::int64_t SecondsCount(EpochSeconds time) { return time.time_since_epoch().count(); }

// The moment `millis` milliseconds after 1970-01-01 00:00:00 UTC, as the stores keep it.
constexpr EpochMillis MillisSinceEpoch(std::int64_t millis) {
    return EpochMillis(std::chrono::milliseconds(millis));
}
// The whole milliseconds since 1970 of `time`, as the stores keep it.
constexpr std::int64_t MillisCount(EpochMillis time) { return time.time_since_epoch().count(); }

// `time` without its part of a second.
constexpr EpochSeconds ToSeconds(EpochMillis time) {
    return std::chrono::time_point_cast<std::chrono::seconds>(time);
}

}  // namespace prixolo::service
