#pragma once

// What both stores do alike to a watch's state outside the alert rules.

#include <cstdint>
#include <optional>

#include "service/core/Time.h"
#include "service/watch/AlertRules.h"

namespace prixolo::service {

// An item's facts as its history gives them, for a watch starting now or for imported points.
struct ItemHistoryFacts {
    std::optional<bool> inStock;  // none before the first point
    std::optional<std::int64_t> lastPriceFen;
    std::optional<std::int64_t> lowestEverFen;
    std::optional<EpochSeconds> firstPointAt;
};

// `state` with the item facts replaced by the history's.
WatchState WithHistoryFacts(WatchState state, const ItemHistoryFacts& facts);

// The state of a watch whose settings change from `before` to `after`: a changed target is
// armed again as a new watch would be (not when the current price already meets it); a changed
// drop_percent measures from the current price.
WatchState WithChangedSettings(const WatchSettings& before, const WatchSettings& after,
                               WatchState state);

}  // namespace prixolo::service
