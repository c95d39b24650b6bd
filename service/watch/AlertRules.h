#pragma once

// Which alerts one observation of a watched item raises, and what the watch remembers after it.
// Pure: the caller stores the new state with the observation and the alerts in one transaction.
//
// - below_target: the price comes to or below the target while armed. Armed when the watch
//   starts above the target or not knowing the price; disarmed by the alert; armed again only
//   once a price is at least 2 % above the target, so a price flapping around the target by a
//   few fen alerts once.
// - price_drop: the price is at least drop_percent below the reference: the price when watched
//   (the first price seen when it was unknown then), and after a price_drop alert that alert's
//   price. Rises never move the reference.
// - back_in_stock: out of stock before, in stock now (only when the watch asks for it).
// - lowest_ever: strictly below every earlier price of the item, once the item has been seen
//   for at least 7 days.
// All arithmetic is on integer fen: "at least p % below r" is price * 100 <= r * (100 - p).

#include <cstdint>
#include <optional>
#include <vector>

#include "service/core/Time.h"
#include "service/watch/AlertKind.h"

namespace prixolo::service {

struct WatchSettings {
    std::optional<std::int64_t> targetFen;
    std::optional<int> dropPercent;  // 1..99
    bool notifyRestock = false;
};

// What the item looks like when it is looked at: a price, or out of stock.
struct ItemObservation {
    EpochSeconds at{};
    std::optional<std::int64_t> priceFen;  // absent: out of stock
};

struct WatchState {
    bool belowTargetArmed = true;
    std::optional<std::int64_t> dropReferenceFen;
    std::optional<bool> inStock;               // unknown before the first look
    std::optional<std::int64_t> lastPriceFen;  // the last price seen, also while out of stock
    // The item's, not the watch's: its whole history counts, also from before the watch.
    std::optional<std::int64_t> lowestEverFen;
    std::optional<EpochSeconds> firstSeenAt;
};

struct RaisedAlert {
    AlertKind kind = AlertKind::BelowTarget;
    std::optional<std::int64_t> oldPriceFen;  // below_target, back_in_stock: the last price seen;
                                              // price_drop: the reference; lowest_ever: the old low
    std::optional<std::int64_t> newPriceFen;
};

struct AlertEvaluation {
    std::vector<RaisedAlert> alerts;  // in the order of kAllAlertKinds
    WatchState state;
};

// The state of a new watch on an item in the state `item` (its facts so far: in stock, last price,
// lowest ever, first seen): the price_drop reference is the current price, below_target is armed
// unless the current price is already at or below the target.
WatchState StartWatch(const WatchSettings& settings, WatchState item);

AlertEvaluation EvaluateObservation(const WatchSettings& settings, const WatchState& state,
                                    const ItemObservation& observation);

// The item facts alone, for items no one watches (so a later watch starts from the truth).
WatchState RememberObservation(WatchState state, const ItemObservation& observation);

}  // namespace prixolo::service
