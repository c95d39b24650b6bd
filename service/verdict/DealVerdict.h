#pragma once

// The honest verdict on an item's latest price cut, judged from its price history alone.
//
// A history is a step function: each point's state (a price in fen, or out of stock) is in effect
// from its time until the next point's time, the last one until `now`. Out-of-stock stretches
// carry no price and never count as a lowest or highest. Points after `now` are ignored; points
// at the same second keep only the last; repeated states are one step.
//
// - lowest_30d / highest_30d: the lowest / highest price in effect at any moment of
//   [now - 30 days, now]; lowest_ever: over the whole history. Each is dated by the start of the
//   latest step at that price, the last time the price came to it (pricing/LastReached.h, which
//   the watch list's lowest and the program's chart use too).
// - last_cut: the latest step whose price is below the price before it. An out-of-stock gap in
//   between is skipped: 100, out of stock, 90 is a cut from 100 to 90.
// - reference_7d: the lowest price in effect during the 7 days before the cut,
//   [cut - 7 days, cut); the price in effect when that window opens counts. real_cut =
//   reference_7d - to: zero or less means the cut only brought the price back.
// - raised_then_cut: some rise (a step above the price before it, across gaps as for cuts) at a
//   moment in [cut - 30 days, cut) after which the cut price is not below the lowest price in
//   effect during the 30 days before that rise. The latest such rise is reported. A rise with no
//   price at all in its 30 days before (it came after a long gap) does not count.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "service/core/Time.h"

namespace prixolo::service {

// One change of an item's state, as the store keeps it.
struct HistoryPoint {
    EpochSeconds at{};
    std::optional<std::int64_t> priceFen;  // absent: out of stock from `at`
};

struct DatedPrice {
    std::int64_t priceFen = 0;
    EpochSeconds at{};
};

// A step from one price to another: a cut when `toFen` < `fromFen`, a rise when above.
struct PriceChange {
    EpochSeconds at{};
    std::int64_t fromFen = 0;
    std::int64_t toFen = 0;
};

struct DealVerdict {
    std::optional<DatedPrice> lowest30d;
    std::optional<DatedPrice> highest30d;
    std::optional<DatedPrice> lowestEver;
    std::optional<PriceChange> lastCut;
    std::optional<std::int64_t> reference7dFen;  // only with a cut and a price in its 7 days
    std::optional<std::int64_t> realCutFen;      // reference_7d - lastCut->toFen
    std::optional<PriceChange> raiseBeforeCut;   // present exactly when raised_then_cut

    bool RaisedThenCut() const { return raiseBeforeCut.has_value(); }
};

constexpr std::chrono::hours kOneDay(24);

// `history` oldest first (as the store returns it); an unsorted one is judged as a sorted copy.
DealVerdict JudgeDeal(const std::vector<HistoryPoint>& history, EpochSeconds now);

}  // namespace prixolo::service
