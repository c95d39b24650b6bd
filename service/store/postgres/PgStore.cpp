#include "service/store/postgres/PgStore.h"

#include <algorithm>
#include <tuple>

#include "service/store/postgres/PgError.h"
#include "service/store/postgres/PgSchema.h"
#include "service/store/postgres/PgTransaction.h"

namespace prixolo::service {
namespace {

constexpr int kInStock = 0;
constexpr int kOutOfStock = 1;

// The names the rules file and every store use for a shop.
std::string ShopName(Shop shop) {
    switch (shop) {
        case Shop::Taobao:
            return "taobao";
        case Shop::Jd:
            return "jd";
        case Shop::Dangdang:
            return "dangdang";
        case Shop::Amazon:
            return "amazon";
        case Shop::Suning:
            return "suning";
    }
    return "unknown";
}

Shop ShopFromName(const std::string& name) {
    for (const Shop shop : {Shop::Taobao, Shop::Jd, Shop::Dangdang, Shop::Amazon, Shop::Suning}) {
        if (ShopName(shop) == name) {
            return shop;
        }
    }
    throw PgError("the database names an unknown shop \"" + name + "\"");
}

ItemKey KeyAt(const PgResult& result, int row, int shopColumn) {
    ItemKey key;
    key.ref.shop = ShopFromName(result.Text(row, shopColumn));
    key.ref.id = result.Text(row, shopColumn + 1);
    key.ref.shopCode = result.Text(row, shopColumn + 2);
    return key;
}

const char* const kKeyMatch = "shop = $1 AND shop_item_id = $2 AND shop_code = $3";

}  // namespace

PgStore::PgStore(const std::string& uri, PgStoreOptions options)
    : pool_(uri, options.connections, options.connectionWait, options.limits) {
    MigratePgSchema(*pool_.Acquire(), options.migrationWait);
}

template <typename Work>
auto PgStore::WithConnection(Work&& work) {
    PgConnectionPool::Lease connection = pool_.Acquire();
    try {
        return work(*connection);
    } catch (const PgError&) {
        if (connection->IsOpen()) {
            throw;
        }
        // The server or the network dropped the session. Repeating is harmless: a commit that
        // was lost in flight at worst counts one failure twice or reports an enrolment as old.
        connection->Reconnect();
        return work(*connection);
    }
}

bool PgStore::Enrol(const ItemKey& key, Seconds now) {
    const std::string shop = ShopName(key.ref.shop);
    return WithConnection([&](PgConnection& connection) {
        const PgResult created = connection.Exec(
            "INSERT INTO item(shop, shop_item_id, shop_code, last_requested_at, next_check_at) "
            "VALUES ($1, $2, $3, $4, $4) ON CONFLICT DO NOTHING",
            {shop, key.ref.id, key.ref.shopCode, now});
        if (created.AffectedRows() == 1) {
            return true;
        }
        connection.Exec(std::string("UPDATE item SET last_requested_at = "
                                    "greatest(last_requested_at, $4) WHERE ") +
                            kKeyMatch,
                        {shop, key.ref.id, key.ref.shopCode, now});
        return false;
    });
}

bool PgStore::Untrack(const ItemKey& key) {
    return WithConnection([&](PgConnection& connection) {
        return connection
                   .Exec(std::string("DELETE FROM item WHERE ") + kKeyMatch,
                         {ShopName(key.ref.shop), key.ref.id, key.ref.shopCode})
                   .AffectedRows() > 0;
    });
}

std::optional<ItemRecord> PgStore::ReadRecord(const ItemKey& key) {
    // One statement, so item and points come from one snapshot.
    const PgResult rows = WithConnection([&](PgConnection& connection) {
        return connection.Exec(
            std::string("SELECT i.id, i.title, i.image_url, i.cur_price_fen, p.t, p.price_fen "
                        "FROM item i LEFT JOIN price_point p ON p.item_id = i.id WHERE ") +
                "i.shop = $1 AND i.shop_item_id = $2 AND i.shop_code = $3 ORDER BY p.t",
            {ShopName(key.ref.shop), key.ref.id, key.ref.shopCode});
    });
    if (rows.Rows() == 0) {
        return std::nullopt;
    }
    ItemRecord record;
    record.itemId = rows.Int64(0, 0);
    record.key = key;
    record.title = rows.Text(0, 1);
    record.imageUrl = rows.Text(0, 2);
    record.currentPriceFen = rows.OptionalInt64(0, 3);
    for (int row = 0; row < rows.Rows(); ++row) {
        if (!rows.IsNull(row, 4)) {
            record.points.push_back(PricePoint{rows.Int64(row, 4), rows.OptionalInt64(row, 5)});
        }
    }
    return record;
}

std::vector<ClaimedItem> PgStore::ClaimDue(Seconds now, int limit, const std::string& instance,
                                           std::chrono::seconds lease, Seconds askedSince) {
    if (limit <= 0) {
        return {};
    }
    // SKIP LOCKED lets instances claim side by side: rows another instance is claiming right
    // now are passed over instead of waited for, and its committed leases filter them out.
    const PgResult rows = WithConnection([&](PgConnection& connection) {
        return connection.Exec(
            "WITH due AS ("
            " SELECT id FROM item"
            " WHERE next_check_at <= $1 AND last_requested_at >= $2"
            "  AND (lease_until IS NULL OR lease_until <= $1)"
            " ORDER BY next_check_at, id LIMIT $3 FOR UPDATE SKIP LOCKED)"
            " UPDATE item SET lease_owner = $4, lease_until = $1::bigint + $5::bigint FROM due"
            " WHERE item.id = due.id"
            " RETURNING item.id, item.shop, item.shop_item_id, item.shop_code, item.fail_count,"
            "  item.next_check_at",
            {now, askedSince, limit, instance, static_cast<std::int64_t>(lease.count())});
    });
    std::vector<std::tuple<Seconds, ClaimedItem>> claimed;
    claimed.reserve(static_cast<std::size_t>(rows.Rows()));
    for (int row = 0; row < rows.Rows(); ++row) {
        ClaimedItem item;
        item.itemId = rows.Int64(row, 0);
        item.key = KeyAt(rows, row, 1);
        item.failCount = static_cast<int>(rows.Int64(row, 4));
        claimed.emplace_back(rows.Int64(row, 5), std::move(item));
    }
    // RETURNING keeps no order: the most overdue first.
    std::sort(claimed.begin(), claimed.end(), [](const auto& left, const auto& right) {
        return std::make_tuple(std::get<0>(left), std::get<1>(left).itemId) <
               std::make_tuple(std::get<0>(right), std::get<1>(right).itemId);
    });
    std::vector<ClaimedItem> items;
    items.reserve(claimed.size());
    for (auto& entry : claimed) {
        items.push_back(std::move(std::get<1>(entry)));
    }
    return items;
}

void PgStore::RecordObservation(std::int64_t itemId, const Observation& observation,
                                Seconds checkedAt, Seconds nextCheckAt) {
    const bool inStock = observation.availability == Availability::InStock;
    const int state = inStock ? kInStock : kOutOfStock;
    // In stock without a price says nothing about the price: no point, the current one stays.
    const bool priceKnown = !inStock || observation.priceFen.has_value();
    const std::optional<std::int64_t> price =
        inStock ? observation.priceFen : std::optional<std::int64_t>();
    WithConnection([&](PgConnection& connection) {
        PgTransaction transaction(connection);
        const PgResult current = connection.Exec(
            "SELECT cur_price_fen, cur_state FROM item WHERE id = $1 FOR UPDATE", {itemId});
        if (current.Rows() == 0) {
            return;  // untracked while it was being collected
        }
        const std::optional<std::int64_t> lastState = current.OptionalInt64(0, 1);
        const bool changed =
            !lastState || *lastState != state || (inStock && current.OptionalInt64(0, 0) != price);
        if (changed && priceKnown) {
            connection.Exec(
                "INSERT INTO price_point(item_id, t, price_fen) VALUES ($1, $2, $3) "
                "ON CONFLICT (item_id, t) DO UPDATE SET price_fen = excluded.price_fen",
                {itemId, checkedAt, price});
        }
        connection.Exec(
            "UPDATE item SET"
            " title = CASE WHEN $2::text = '' THEN title ELSE $2::text END,"
            " image_url = CASE WHEN $3::text = '' THEN image_url ELSE $3::text END,"
            " cur_price_fen = coalesce($4::bigint, cur_price_fen),"
            " cur_state = CASE WHEN $7::boolean THEN $5::smallint ELSE cur_state END,"
            " last_checked_at = $6, last_success_at = $6, next_check_at = $8,"
            " fail_count = 0, last_error = '', gone = false,"
            " lease_owner = NULL, lease_until = NULL"
            " WHERE id = $1",
            {itemId, observation.title, observation.imageUrl, price, state, checkedAt, priceKnown,
             nextCheckAt});
        transaction.Commit();
    });
}

void PgStore::RecordFailure(std::int64_t itemId, CollectOutcome outcome, const std::string& detail,
                            Seconds checkedAt, Seconds nextCheckAt) {
    WithConnection([&](PgConnection& connection) {
        connection.Exec(
            "UPDATE item SET fail_count = fail_count + 1, last_error = $2,"
            " last_checked_at = $3, next_check_at = $4, gone = gone OR $5::boolean,"
            " lease_owner = NULL, lease_until = NULL"
            " WHERE id = $1",
            {itemId, detail, checkedAt, nextCheckAt, outcome == CollectOutcome::Gone});
    });
}

void PgStore::Postpone(std::int64_t itemId, Seconds nextCheckAt) {
    WithConnection([&](PgConnection& connection) {
        connection.Exec(
            "UPDATE item SET next_check_at = $2, lease_owner = NULL, lease_until = NULL"
            " WHERE id = $1",
            {itemId, nextCheckAt});
    });
}

EpochMillis PgStore::ReserveHostSlot(const std::string& host, EpochMillis now,
                                     std::chrono::milliseconds gap) {
    // One row per host: the upsert locks it, so instances reserving at once queue up and each
    // gets the slot after the previous one.
    return EpochMillis(WithConnection([&](PgConnection& connection) {
        return connection
            .Exec(
                "INSERT INTO host_slot(host, last_slot_ms) VALUES ($1, $2)"
                " ON CONFLICT (host) DO UPDATE"
                " SET last_slot_ms = greatest(host_slot.last_slot_ms + $3, excluded.last_slot_ms)"
                " RETURNING last_slot_ms",
                {host, static_cast<std::int64_t>(now.count()),
                 static_cast<std::int64_t>(gap.count())})
            .Int64(0, 0);
    }));
}

void PgStore::ImportPoint(const ItemKey& key, const PricePoint& point, Seconds now) {
    const std::string shop = ShopName(key.ref.shop);
    WithConnection([&](PgConnection& connection) {
        PgTransaction transaction(connection);
        connection.Exec(
            "INSERT INTO item(shop, shop_item_id, shop_code, last_requested_at, next_check_at) "
            "VALUES ($1, $2, $3, $4, $4) ON CONFLICT DO NOTHING",
            {shop, key.ref.id, key.ref.shopCode, now});
        const std::int64_t itemId =
            connection
                .Exec(std::string("SELECT id FROM item WHERE ") + kKeyMatch + " FOR UPDATE",
                      {shop, key.ref.id, key.ref.shopCode})
                .Int64(0, 0);
        connection.Exec(
            "INSERT INTO price_point(item_id, t, price_fen) VALUES ($1, $2, $3) "
            "ON CONFLICT (item_id, t) DO UPDATE SET price_fen = excluded.price_fen",
            {itemId, point.at, point.priceFen});
        // The newest point decides the current state; an out-of-stock one keeps the last price.
        connection.Exec(
            "UPDATE item SET"
            " cur_state = CASE WHEN newest.price_fen IS NULL THEN $2::smallint ELSE $3::smallint "
            "END,"
            " cur_price_fen = coalesce(newest.price_fen, item.cur_price_fen)"
            " FROM (SELECT price_fen FROM price_point WHERE item_id = $1"
            "       ORDER BY t DESC LIMIT 1) AS newest"
            " WHERE item.id = $1",
            {itemId, kOutOfStock, kInStock});
        transaction.Commit();
    });
}

std::vector<ItemStatus> PgStore::List() {
    const PgResult rows = WithConnection([&](PgConnection& connection) {
        return connection.Exec(
            "SELECT id, shop, shop_item_id, shop_code, title, last_requested_at,"
            " last_checked_at, cur_price_fen, fail_count, last_error, next_check_at, gone"
            " FROM item ORDER BY id");
    });
    std::vector<ItemStatus> items;
    items.reserve(static_cast<std::size_t>(rows.Rows()));
    for (int row = 0; row < rows.Rows(); ++row) {
        ItemStatus item;
        item.itemId = rows.Int64(row, 0);
        item.key = KeyAt(rows, row, 1);
        item.title = rows.Text(row, 4);
        item.lastRequestedAt = rows.Int64(row, 5);
        item.lastCheckedAt = rows.OptionalInt64(row, 6);
        item.lastPriceFen = rows.OptionalInt64(row, 7);
        item.failCount = static_cast<int>(rows.Int64(row, 8));
        item.lastError = rows.Text(row, 9);
        item.nextCheckAt = rows.Int64(row, 10);
        item.gone = rows.Bool(row, 11);
        items.push_back(std::move(item));
    }
    return items;
}

std::int64_t PgStore::CountItems() {
    return WithConnection([](PgConnection& connection) {
        return connection.Exec("SELECT count(*) FROM item").Int64(0, 0);
    });
}

std::int64_t PgStore::CountDue(Seconds now, Seconds askedSince) {
    return WithConnection([&](PgConnection& connection) {
        return connection
            .Exec("SELECT count(*) FROM item WHERE next_check_at <= $1 AND last_requested_at >= $2",
                  {now, askedSince})
            .Int64(0, 0);
    });
}

bool PgStore::Healthy() {
    try {
        return WithConnection(
            [](PgConnection& connection) { return connection.Exec("SELECT 1").Int64(0, 0) == 1; });
    } catch (const PgError&) {
        return false;
    }
}

}  // namespace prixolo::service
