#pragma once

// The watch list, an item and the deal verdict as the /api/v1/ endpoints write them. Prices are
// decimal strings in yuan from integer fen ("1799.00"), times ISO 8601 UTC strings; whatever is
// not known is null.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/api/AlertJson.h"
#include "service/verdict/DealVerdict.h"
#include "service/watch/AlertRules.h"

namespace prixolo::service {

// The item as the store knows it.
struct ItemSummary {
    std::string key;
    std::string link;
    std::string title;
    std::string picture;
    std::optional<std::int64_t> priceFen;  // absent: out of stock or never seen
    bool inStock = false;
    std::optional<DatedPrice> lowest;   // over the whole history
    std::optional<DatedPrice> highest;  // over the whole history
    std::optional<EpochSeconds> lastChecked;
    // When the shopper's browser last showed the item to the browser helper.
    std::optional<EpochSeconds> seenInBrowser;
};

enum class WatchHealth { Ok, Failing, Gone, ShopOff };

struct WatchView {
    ItemSummary item;
    std::optional<std::int64_t> priceWhenWatchedFen;
    EpochSeconds watchedAt{};
    WatchSettings settings;
    WatchHealth health = WatchHealth::Ok;
    std::string failure;  // why, when failing
    DealVerdict deal;
};

// {"lowest_30d":{"price":..,"at":..},"highest_30d":..,"lowest_ever":..,
//  "last_cut":{"at":..,"from":..,"to":..},"reference_7d":..,"real_cut":..,
//  "raised_then_cut":false,"raised_at":null,"raised_from":null,"raised_to":null}
void WriteDeal(JsonWriter& json, const DealVerdict& deal);

// {"key","link","title","picture","price","in_stock","price_when_watched","watched_at","lowest",
//  "highest","target_price","drop_percent","notify_restock","last_checked","seen_in_browser",
//  "status",
//  "status_reason","deal"}; status is "ok", "failing" (with the reason), "gone" or "shop_off".
void WriteWatch(JsonWriter& json, const WatchView& watch);
// {"watches":[...]}
std::string WatchListJsonText(const std::vector<WatchView>& watches);

// The item with its points (oldest first; a null price is out of stock) and its deal.
std::string ItemJsonText(const ItemSummary& item, const std::vector<HistoryPoint>& points,
                         const DealVerdict& deal);

}  // namespace prixolo::service
