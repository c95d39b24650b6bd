#pragma once

// The collecting queue: what the scheduler asks of the store. Items are handed out under leases
// and the per-host request slots live in the store, so that several instances on one database
// neither collect an item twice nor crowd a shop.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "service/core/ItemKey.h"
#include "service/core/Outcome.h"
#include "service/core/Time.h"

namespace prixolo::service {

// Work taken by one collector: the item and how long this instance holds it.
struct ClaimedItem {
    std::int64_t itemId = 0;
    ItemKey key;
    int failCount = 0;
};

class CollectQueue {
  public:
    virtual ~CollectQueue() = default;

    // Takes up to `limit` items due at `now` for this instance until now + lease, the most overdue
    // first; an item held by a lease that has not ended is not taken again. Items last asked for
    // before `askedSince` are paused and not taken.
    virtual std::vector<ClaimedItem> ClaimDue(EpochSeconds now, int limit,
                                              const std::string& instance,
                                              std::chrono::seconds lease,
                                              EpochSeconds askedSince) = 0;
    // Records a successful look: a point only when price or availability changed (the first
    // observation always), in one transaction with the item's update and, for a watched item,
    // the watch's new state and the alerts it raises (WatchList); releases the lease.
    virtual void RecordObservation(std::int64_t itemId, const Observation& observation,
                                   EpochSeconds checkedAt, EpochSeconds nextCheckAt) = 0;
    // Records what the shopper's browser showed of the item at `seenAt` as RecordObservation
    // records a look (a point only on a change, the watch's alerts in the same transaction) and
    // marks the item as seen in the browser then; the collector's schedule and lease stay.
    virtual void RecordBrowserObservation(std::int64_t itemId, const Observation& observation,
                                          EpochSeconds seenAt) = 0;
    // Records a failed look (never a point); releases the lease.
    virtual void RecordFailure(std::int64_t itemId, CollectOutcome outcome,
                               const std::string& detail, EpochSeconds checkedAt,
                               EpochSeconds nextCheckAt) = 0;

    // Updates the title and picture (empty ones stay as they were) of an item whose page gave them
    // without a price; no point, no change to its schedule.
    virtual void RecordLooks(std::int64_t itemId, const std::string& title,
                             const std::string& imageUrl) = 0;

    // Puts a claimed item back without a look (its host is cooling down): no failure is counted;
    // releases the lease.
    virtual void Postpone(std::int64_t itemId, EpochSeconds nextCheckAt) = 0;

    // Per-host politeness shared by every instance on this store: reserves the next request slot
    // of `host` no earlier than `now` and at least `gap` after the previous slot; returns the
    // slot's start, which the caller waits for before sending.
    virtual EpochMillis ReserveHostSlot(const std::string& host, EpochMillis now,
                                        std::chrono::milliseconds gap) = 0;
};

}  // namespace prixolo::service
