#pragma once

// The delivery queue: what alert delivery asks of the store. Each alert's delivery on each
// notification channel, handed out under leases like the items to collect.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/core/Time.h"
#include "service/store/AlertShowing.h"
#include "service/store/WatchRecords.h"

namespace prixolo::service {

class DeliveryQueue : public virtual AlertShowing {
  public:
    // Registers or renews the channels an instance delivers on; alerts are queued for the
    // channels of every registration that has not lapsed. Then tidies up: a channel that no
    // registration has named for `removedAfter` is removed and its pending deliveries given up,
    // and holds on showing whose alert has no delivery under lease (their attempt died) are let
    // go. Answers how many deliveries it gave up.
    virtual std::int64_t RegisterChannels(const ChannelRegistration& registration) = 0;
    // The instance delivers no more: its registrations lapse at `now`. Its channels' pending
    // deliveries stay for a restart.
    virtual void EndChannelRegistrations(const std::string& instance, EpochSeconds now) = 0;
    // Takes up to `limit` deliveries due at `now` on the given channels for this instance until
    // now + lease, oldest alert first; a delivery leased by another instance is not taken.
    virtual std::vector<DeliveryTask> ClaimDueDeliveries(const std::vector<std::string>& channels,
                                                         EpochSeconds now, int limit,
                                                         const std::string& instance,
                                                         std::chrono::seconds lease) = 0;
    // Records one attempt and releases the lease.
    virtual void RecordDeliveryAttempt(std::int64_t alertId, const std::string& channel,
                                       const DeliveryAttempt& attempt) = 0;
    virtual DeliveryCounts CountDeliveries() = 0;

    // The desktop channel's two steps around one notification, so that an alert counts as shown
    // only once it was: HoldAlertForShowing takes the alert for `by` unless someone showed it or
    // holds it (true: the caller shows it; its own hold left by an earlier attempt is taken
    // again). A held alert reads as not shown, and ClaimAlertsShown passes it by. EndAlertShowing
    // marks it shown at `shownAt`, or without one lets it go, for the program to show.
    virtual bool HoldAlertForShowing(std::int64_t alertId, const std::string& by) = 0;
    virtual void EndAlertShowing(std::int64_t alertId, const std::string& by,
                                 std::optional<EpochMillis> shownAt) = 0;
};

}  // namespace prixolo::service
