#pragma once

// How PgStore's statements name an item: the key's three columns, the stock states, and the one
// statement that creates an item.

#include <initializer_list>
#include <vector>

#include "service/core/ItemKey.h"
#include "service/core/Time.h"
#include "service/store/ItemRecords.h"
#include "service/store/postgres/PgConnection.h"
#include "service/store/postgres/PgParam.h"
#include "service/store/postgres/PgResult.h"

namespace prixolo::service {

inline constexpr int kPgInStock = 0;
inline constexpr int kPgOutOfStock = 1;

inline constexpr const char* kKeyMatch = "shop = $1 AND shop_code = $2 AND shop_item_id = $3";

// The key as the first three parameters, in the order of kKeyMatch, then `more`.
inline std::vector<PgParam> KeyParams(const ItemKey& key,
                                      std::initializer_list<PgParam> more = {}) {
    std::vector<PgParam> params = {ShopName(key.ref.shop), key.ref.shopCode, key.ref.id};
    params.insert(params.end(), more);
    return params;
}

// Creates the item, due at `now` and asked for then, unless it is there already; true when it was
// created. Every way an item comes in (a lookup, a watch, an import) goes through here.
inline bool InsertNewItem(PgConnection& connection, const ItemKey& key, EpochSeconds now) {
    return connection
               .Exec(
                   "INSERT INTO item(shop, shop_code, shop_item_id, last_requested_at,"
                   " next_check_at) VALUES ($1, $2, $3, $4, $4) ON CONFLICT DO NOTHING",
                   KeyParams(key, {now}))
               .AffectedRows() == 1;
}

// Reads shop, shop_code and shop_item_id from three columns of a row.
inline ItemKey KeyAt(const PgResult& result, int row, int shopColumn) {
    ItemKey key;
    key.ref.shop = ShopFromName(result.Text(row, shopColumn)).value_or(Shop::Jd);
    key.ref.shopCode = result.Text(row, shopColumn + 1);
    key.ref.id = result.Text(row, shopColumn + 2);
    return key;
}

// An item's status columns (of item), in the order StatusAt reads them.
inline constexpr const char* kPgStatusColumns =
    "id, shop, shop_code, shop_item_id, title, last_requested_at, last_checked_at, cur_price_fen,"
    " fail_count, last_error, next_check_at, gone, last_outcome, seen_in_browser_at";
inline constexpr int kPgStatusColumnCount = 14;

// Reads kPgStatusColumns of a row from column `first` on.
inline ItemStatus StatusAt(const PgResult& rows, int row, int first) {
    ItemStatus item;
    item.itemId = rows.Int64(row, first);
    item.key = KeyAt(rows, row, first + 1);
    item.title = rows.Text(row, first + 4);
    item.lastRequestedAt = rows.Moment(row, first + 5);
    item.lastCheckedAt = rows.OptionalMoment(row, first + 6);
    item.lastPriceFen = rows.OptionalInt64(row, first + 7);
    item.failCount = static_cast<int>(rows.Int64(row, first + 8));
    item.lastError = rows.Text(row, first + 9);
    item.nextCheckAt = rows.Moment(row, first + 10);
    item.gone = rows.Bool(row, first + 11);
    item.lastOutcome = OutcomeFromName(rows.Text(row, first + 12));
    item.seenInBrowserAt = rows.OptionalMoment(row, first + 13);
    return item;
}

}  // namespace prixolo::service
