#pragma once

// The record source: what a lookup asks of the store. It enrols the items asked for and reads
// their records (what a lookup shows, with the price history) and statuses.

#include <cstdint>
#include <optional>

#include "service/core/ItemKey.h"
#include "service/core/Time.h"
#include "service/store/ItemRecords.h"

namespace prixolo::service {

class RecordSource {
  public:
    virtual ~RecordSource() = default;

    // Creates the item when it is new (due at once); otherwise marks it asked for at `now`
    // (which also wakes a paused item). Returns true when the item was created.
    virtual bool Enrol(const ItemKey& key, EpochSeconds now) = 0;
    virtual std::optional<ItemRecord> ReadRecord(const ItemKey& key) = 0;
    // True when ReadRecord is quick local work that waits for no other process and no network,
    // so a thread serving many connections may call it itself.
    virtual bool ReadsWithoutWaiting() const { return false; }
    // A number that changes whenever a commit changes an item's record (what a lookup answers),
    // by this process or any other, read quickly; nothing when the store cannot tell.
    virtual std::optional<std::uint64_t> ChangeCount() { return std::nullopt; }
    // One item's status as AdminView::List gives it; nothing for an item not tracked.
    virtual std::optional<ItemStatus> ReadStatus(const ItemKey& key) = 0;
    virtual std::int64_t CountItems() = 0;
};

}  // namespace prixolo::service
