#pragma once

// Politeness towards each shop host: one request in flight from this process, slots at least the
// rules' gap apart (shared through the store with other instances), and a cooling period after
// the host turned us away.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "service/core/Clock.h"
#include "service/schedule/Backoff.h"
#include "service/store/CollectQueue.h"

namespace prixolo::service {

class HostGates {
  public:
    HostGates(CollectQueue& store, Clock& clock, const ScheduleSettings& settings)
        : store_(store), clock_(clock), settings_(settings) {}

    // The end of the host's cooling, when it is cooling at `now`.
    std::optional<EpochMillis> CoolingUntil(const std::string& host) const;
    // The host refused us: it cools 30 minutes, doubling with every refusal in a row up to
    // 12 hours. Returns the end of the cooling.
    EpochMillis Cool(const std::string& host);
    // The host responded normally: the next refusal starts from the shortest cooling again.
    void Forgive(const std::string& host);

    // Held while a request to the host is in flight.
    std::unique_lock<std::mutex> Enter(const std::string& host);
    // The start of the host's next slot; the caller waits for it.
    EpochMillis ReserveSlot(const std::string& host, std::chrono::milliseconds gap);

  private:
    struct Cooling {
        EpochMillis until;
        int refusals = 0;
    };

    CollectQueue& store_;
    Clock& clock_;
    const ScheduleSettings& settings_;
    mutable std::mutex mutex_;
    std::map<std::string, std::unique_ptr<std::mutex>> inFlight_;
    std::map<std::string, Cooling> cooling_;
};

}  // namespace prixolo::service
