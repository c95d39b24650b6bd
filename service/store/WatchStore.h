#pragma once

// The store's side of the watch list: watches, the alerts their items raise and each alert's
// delivery on each notification channel. SqliteStore and PgStore implement it beside Store, with
// the same tables.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/core/ItemKey.h"
#include "service/core/Time.h"
#include "service/store/WatchRecords.h"

namespace prixolo::service {

class WatchStore {
  public:
    virtual ~WatchStore() = default;

    // PutWatch enrols the item like a lookup (the caller checks the enrolment limits first) and
    // creates its watch, starting from what the item's history already says (the price when
    // watched is the current price), or updates the settings of the watch there (a changed
    // target re-arms below_target, unless the current price already meets it, as for a new
    // watch; a changed drop_percent takes the current price as its reference). DeleteWatch keeps
    // the item tracked and its alerts. Store::Untrack removes the watch too; its alerts and
    // their deliveries stay.
    virtual WatchPut PutWatch(const ItemKey& key, const WatchSettings& settings, Seconds now) = 0;
    virtual bool DeleteWatch(const ItemKey& key) = 0;
    virtual std::optional<StoredWatch> ReadWatch(const ItemKey& key) = 0;
    virtual std::vector<StoredWatch> ListWatches() = 0;
    // Every watch with its item's record and status, in ListWatches' order, all from one read
    // snapshot and two prepared statements however many watches there are.
    virtual std::vector<WatchedItem> ReadWatchedItems() = 0;
    virtual std::int64_t CountWatches() = 0;

    // Alerts are written by Store::RecordObservation, in the observation's transaction, by the
    // rules of service/watch/AlertRules.h: each event once, also with several instances on one
    // database. Each alert gets one pending delivery per registered channel. Oldest first, ids
    // above `afterId`.
    virtual std::vector<AlertNotice> ReadAlerts(std::int64_t afterId, int limit) = 0;
    // Marks the alerts among `ids` that nobody has shown yet as shown by `by` at `at`, in one
    // statement, so that of two showers racing for an alert exactly one gets it. Answers the ids
    // this call marked, ascending; unknown ids and ids marked before are left out.
    virtual std::vector<std::int64_t> ClaimAlertsShown(const std::vector<std::int64_t>& ids,
                                                       const std::string& by, EpochMillis at) = 0;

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
