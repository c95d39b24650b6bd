#pragma once

// The delivery queue: what alert delivery asks of the store. Each alert's delivery on each
// notification channel, handed out under leases like the items to collect.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "service/core/Time.h"
#include "service/store/AlertShowing.h"
#include "service/store/WatchRecords.h"

namespace prixolo::service {

class DeliveryQueue : public virtual AlertShowing {
  public:
    // Channels this process delivers on, by stable name; alerts written from now on are also
    // queued for them. Registering again is harmless.
    virtual void RegisterChannels(const std::vector<std::string>& channels) = 0;
    // Takes up to `limit` deliveries due at `now` on the given channels for this instance until
    // now + lease, oldest alert first; a delivery leased by another instance is not taken.
    virtual std::vector<DeliveryTask> ClaimDueDeliveries(const std::vector<std::string>& channels,
                                                         Seconds now, int limit,
                                                         const std::string& instance,
                                                         std::chrono::seconds lease) = 0;
    // Records one attempt and releases the lease.
    virtual void RecordDeliveryAttempt(std::int64_t alertId, const std::string& channel,
                                       const DeliveryAttempt& attempt) = 0;
    virtual DeliveryCounts CountDeliveries() = 0;
};

}  // namespace prixolo::service
