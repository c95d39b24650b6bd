#pragma once

// The admin view: what the operator's commands, the health check and the metrics ask of the
// store. Everything a lookup sees, and the whole list, untracking, imported history and the
// counts of due items.

#include <cstdint>
#include <vector>

#include "service/core/ItemKey.h"
#include "service/core/Time.h"
#include "service/store/ItemRecords.h"
#include "service/store/RecordSource.h"

namespace prixolo::service {

class AdminView : public RecordSource {
  public:
    // Forgets the item, its history and its watch; alerts already raised stay, with their
    // deliveries.
    virtual bool Untrack(const ItemKey& key) = 0;
    // Imported history (admin `import`): inserts the point as given (replacing a point at the
    // same second), creating the item due at `now` when it is new. The newest point sets the
    // item's current price. Raises no alerts; a watch of the item learns the history's facts.
    virtual void ImportPoint(const ItemKey& key, const PricePoint& point, EpochSeconds now) = 0;
    virtual std::vector<ItemStatus> List() = 0;
    // Items due at `now` and not paused (asked for since `askedSince`).
    virtual std::int64_t CountDue(EpochSeconds now, EpochSeconds askedSince) = 0;
    // True when the store answers a trivial query.
    virtual bool Healthy() = 0;
};

}  // namespace prixolo::service
