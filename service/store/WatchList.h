#pragma once

// The watch list: what the watch list's API asks of the store. The watches and the alerts their
// items raise.

#include <cstdint>
#include <optional>
#include <vector>

#include "service/core/ItemKey.h"
#include "service/core/Time.h"
#include "service/store/AlertShowing.h"
#include "service/store/WatchRecords.h"

namespace prixolo::service {

class WatchList : public virtual AlertShowing {
  public:
    // PutWatch enrols the item like a lookup (the caller checks the enrolment limits first) and
    // creates its watch, starting from what the item's history already says (the price when
    // watched is the current price), or updates the settings of the watch there (a changed
    // target re-arms below_target, unless the current price already meets it, as for a new
    // watch; a changed drop_percent takes the current price as its reference). DeleteWatch keeps
    // the item tracked and its alerts. AdminView::Untrack removes the watch too; its alerts and
    // their deliveries stay.
    virtual WatchPut PutWatch(const ItemKey& key, const WatchSettings& settings,
                              EpochSeconds now) = 0;
    virtual bool DeleteWatch(const ItemKey& key) = 0;
    virtual std::optional<StoredWatch> ReadWatch(const ItemKey& key) = 0;
    virtual std::vector<StoredWatch> ListWatches() = 0;
    // Every watch with its item's record and status, in ListWatches' order, all from one read
    // snapshot and two prepared statements however many watches there are.
    virtual std::vector<WatchedItem> ReadWatchedItems() = 0;
    virtual std::int64_t CountWatches() = 0;

    // Alerts are written by CollectQueue::RecordObservation, in the observation's transaction, by
    // the rules of service/watch/AlertRules.h: each event once, also with several instances on
    // one database. Each alert gets one pending delivery per channel registered (and not lapsed)
    // at the alert's time (DeliveryQueue). Oldest first, ids above `afterId`.
    virtual std::vector<AlertNotice> ReadAlerts(std::int64_t afterId, int limit) = 0;
};

}  // namespace prixolo::service
