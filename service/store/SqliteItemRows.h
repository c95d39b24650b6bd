#pragma once

// How SqliteStore's statements name an item (the key's three columns), read its status, and
// the stock states.

#include "service/core/ItemKey.h"
#include "service/store/ItemRecords.h"
#include "service/store/SqliteDb.h"

namespace prixolo::service {

inline constexpr int kSqliteInStock = 0;
inline constexpr int kSqliteOutOfStock = 1;

// Reads shop, shop_code and shop_item_id from three columns starting at `shopColumn`.
inline ItemKey KeyFromRow(const SqliteStatement& row, int shopColumn) {
    ItemKey key;
    key.ref.shop = ShopFromName(row.Text(shopColumn)).value_or(Shop::Jd);
    key.ref.shopCode = row.Text(shopColumn + 1);
    key.ref.id = row.Text(shopColumn + 2);
    return key;
}

// Binds the key as three parameters starting at `first`, in the order of KeyFromRow.
inline SqliteStatement& BindKey(SqliteStatement& statement, int first, const ItemKey& key) {
    return statement.Bind(first, ShopName(key.ref.shop))
        .Bind(first + 1, key.ref.shopCode)
        .Bind(first + 2, key.ref.id);
}

// An item's status columns (of item), in the order StatusFromRow reads them.
inline constexpr const char* kSqliteStatusColumns =
    "id, shop, shop_code, shop_item_id, title, last_requested_at, last_checked_at, cur_price_fen,"
    " fail_count, last_error, next_check_at, gone, last_outcome, seen_in_browser_at";
inline constexpr int kSqliteStatusColumnCount = 14;

// Reads kSqliteStatusColumns from column `first` on.
inline ItemStatus StatusFromRow(const SqliteStatement& row, int first) {
    ItemStatus status;
    status.itemId = row.Int(first);
    status.key = KeyFromRow(row, first + 1);
    status.title = row.Text(first + 4);
    status.lastRequestedAt = row.Moment(first + 5);
    status.lastCheckedAt = row.OptionalMoment(first + 6);
    status.lastPriceFen = row.OptionalInt(first + 7);
    status.failCount = static_cast<int>(row.Int(first + 8));
    status.lastError = row.Text(first + 9);
    status.nextCheckAt = row.Moment(first + 10);
    status.gone = row.Int(first + 11) != 0;
    status.lastOutcome = OutcomeFromName(row.Text(first + 12));
    status.seenInBrowserAt = row.OptionalMoment(first + 13);
    return status;
}

}  // namespace prixolo::service
