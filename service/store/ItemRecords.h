#pragma once

// An item as the store keeps it: its record (what a lookup shows, with the price history) and its
// status (how collecting it goes). Times are whole seconds since 1970 UTC; amounts are integer fen.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/core/ItemKey.h"
#include "service/core/Outcome.h"
#include "service/core/Time.h"

namespace prixolo::service {

struct PricePoint {
    EpochSeconds at{};
    std::optional<std::int64_t> priceFen;  // absent: out of stock at that moment
};

struct ItemRecord {
    std::int64_t itemId = 0;
    ItemKey key;
    std::string title;
    std::string imageUrl;
    std::optional<std::int64_t> currentPriceFen;  // the last known price, also when out of stock
    std::vector<PricePoint> points;               // oldest first; changes only
    EpochSeconds lastRequestedAt{};               // when someone last asked for it
    // The store's ChangeCount() as of this read, when the store reads records from a snapshot
    // that may be older than what ChangeCount() gives at the time.
    std::optional<std::uint64_t> changeCount;
};

struct ItemStatus {
    std::int64_t itemId = 0;
    ItemKey key;
    std::string title;
    EpochSeconds lastRequestedAt{};
    std::optional<EpochSeconds> lastCheckedAt;
    std::optional<std::int64_t> lastPriceFen;
    int failCount = 0;
    std::string lastError;                      // for people: what went wrong, with the outcome
    std::optional<CollectOutcome> lastOutcome;  // how the last look ended; none before the first
    EpochSeconds nextCheckAt{};
    // When the shopper's browser last showed the item's page to the browser helper; none before.
    std::optional<EpochSeconds> seenInBrowserAt;
    bool paused = false;
    bool gone = false;
};

}  // namespace prixolo::service
