#pragma once

// Where the service keeps items and their price history. SQLite is the embedded default;
// PostgreSQL serves several instances. Both implement this interface with the same schema.
// Times are whole seconds since 1970 UTC; amounts are integer fen.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/core/ItemKey.h"
#include "service/core/Outcome.h"
#include "service/core/Time.h"
#include "service/store/ItemRecords.h"
#include "service/store/WatchStore.h"

namespace prixolo::service {

// Work taken by one collector: the item and how long this instance holds it.
struct ClaimedItem {
    std::int64_t itemId = 0;
    ItemKey key;
    int failCount = 0;
};

class Store : public WatchStore {
  public:
    // Creates the item when it is new (due at once); otherwise marks it asked for at `now`
    // (which also wakes a paused item). Returns true when the item was created.
    virtual bool Enrol(const ItemKey& key, Seconds now) = 0;
    // Forgets the item, its history and its watch; alerts already raised stay, with their
    // deliveries.
    virtual bool Untrack(const ItemKey& key) = 0;
    virtual std::optional<ItemRecord> ReadRecord(const ItemKey& key) = 0;
    // True when ReadRecord is quick local work that waits for no other process and no network,
    // so a thread serving many connections may call it itself.
    virtual bool ReadsWithoutWaiting() const { return false; }
    // A number that changes whenever a commit changes an item's record (what a lookup answers),
    // by this process or any other, read quickly; nothing when the store cannot tell.
    virtual std::optional<std::uint64_t> ChangeCount() { return std::nullopt; }

    // Takes up to `limit` items due at `now` for this instance until now + lease, the most overdue
    // first; an item held by a lease that has not ended is not taken again. Items last asked for
    // before `askedSince` are paused and not taken.
    virtual std::vector<ClaimedItem> ClaimDue(Seconds now, int limit, const std::string& instance,
                                              std::chrono::seconds lease, Seconds askedSince) = 0;
    // Records a successful look: a point only when price or availability changed (the first
    // observation always), in one transaction with the item's update and, for a watched item,
    // the watch's new state and the alerts it raises (WatchStore); releases the lease.
    virtual void RecordObservation(std::int64_t itemId, const Observation& observation,
                                   Seconds checkedAt, Seconds nextCheckAt) = 0;
    // Records a failed look (never a point); releases the lease.
    virtual void RecordFailure(std::int64_t itemId, CollectOutcome outcome,
                               const std::string& detail, Seconds checkedAt,
                               Seconds nextCheckAt) = 0;

    // Updates the title and picture (empty ones stay as they were) of an item whose page gave them
    // without a price; no point, no change to its schedule.
    virtual void RecordLooks(std::int64_t itemId, const std::string& title,
                             const std::string& imageUrl) = 0;

    // Puts a claimed item back without a look (its host is cooling down): no failure is counted;
    // releases the lease.
    virtual void Postpone(std::int64_t itemId, Seconds nextCheckAt) = 0;

    // Per-host politeness shared by every instance on this store: reserves the next request slot
    // of `host` no earlier than `now` and at least `gap` after the previous slot; returns the
    // slot's start, which the caller waits for before sending.
    virtual EpochMillis ReserveHostSlot(const std::string& host, EpochMillis now,
                                        std::chrono::milliseconds gap) = 0;

    // Imported history (admin `import`): inserts the point as given (replacing a point at the
    // same second), creating the item due at `now` when it is new. The newest point sets the
    // item's current price. Raises no alerts; a watch of the item learns the history's facts.
    virtual void ImportPoint(const ItemKey& key, const PricePoint& point, Seconds now) = 0;
    virtual std::vector<ItemStatus> List() = 0;
    // One item's status as List() gives it; nothing for an item not tracked.
    virtual std::optional<ItemStatus> ReadStatus(const ItemKey& key) = 0;
    virtual std::int64_t CountItems() = 0;
    // Items due at `now` and not paused (asked for since `askedSince`).
    virtual std::int64_t CountDue(Seconds now, Seconds askedSince) = 0;
    // True when the store answers a trivial query.
    virtual bool Healthy() = 0;
};

}  // namespace prixolo::service
