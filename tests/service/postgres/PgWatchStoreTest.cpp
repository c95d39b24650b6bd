// The watch list with several instances on one database, and on a database from before it.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

#include "tests/service/postgres/PgStoreFixture.h"

using namespace std::chrono_literals;

namespace prixolo::service {
namespace {

using testing::JdKey;
using testing::PgStoreFixture;

constexpr EpochSeconds kNow = SecondsSinceEpoch(1'700'000'000);

Observation Priced(std::int64_t fen) { return Observation{"手机", fen, "", Availability::InStock}; }

using PgWatchStoreTest = PgStoreFixture;

// Instances that look at one item at the same moment (a lease that ran out while its holder was
// still collecting) record the same observation; its alert is raised once.
TEST_F(PgWatchStoreTest, TheSameObservationFromSeveralInstancesRaisesOneAlert) {
    std::vector<std::unique_ptr<PgStore>> stores;
    for (int instance = 0; instance < 3; ++instance) stores.push_back(OpenInstance());
    stores[0]->RegisterChannels(
        {"instance 0", {"webhook"}, kNow, kNow + 3600s, std::chrono::seconds(3600), false});
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
        const ItemKey key = JdKey(std::to_string(500 + round));
        stores[0]->Enrol(key, kNow);
        const std::int64_t itemId = stores[0]->ReadRecord(key)->itemId;
        stores[0]->RecordObservation(itemId, Priced(1000), kNow, kNow + 60s);
        stores[0]->PutWatch(key, WatchSettings{900, 10, false}, kNow);

        std::promise<void> go;
        const std::shared_future<void> start = go.get_future().share();
        std::vector<std::future<void>> looks;
        for (auto& store : stores) {
            looks.push_back(std::async(std::launch::async, [&, store = store.get()] {
                start.wait();
                store->RecordObservation(itemId, Priced(800), kNow + 60s, kNow + 120s);
            }));
        }
        go.set_value();
        for (auto& look : looks) look.get();
    }
    // Each round: one below_target and one price_drop, each with one delivery.
    const std::vector<AlertNotice> alerts = stores[1]->ReadAlerts(0, 1000);
    EXPECT_EQ(alerts.size(), 2u * kRounds);
    EXPECT_EQ(stores[2]->CountDeliveries().pending, 2 * kRounds);
}

// A database as the schema before the watch list left it: its items and points stay, and the
// watch list works on them.
TEST_F(PgWatchStoreTest, ADatabaseFromBeforeTheWatchListKeepsItsDataAndGainsIt) {
    OpenInstance();
    {
        PgConnection connection = Connect();
        connection.ExecScript(
            "DROP TABLE delivery, channel_registration, alert, watch, pairing_code,"
            " paired_browser;"
            "ALTER TABLE item DROP COLUMN seen_in_browser_at;"
            "DROP FUNCTION announce_record_change CASCADE;"
            "DELETE FROM schema_migration WHERE version >= 3;"
            "INSERT INTO item(shop, shop_item_id, cur_price_fen, cur_state, last_requested_at,"
            " next_check_at) VALUES ('jd', '42', 1000, 0, 0, 0);"
            "INSERT INTO price_point(item_id, t, price_fen)"
            " SELECT id, 10, 1200 FROM item UNION ALL SELECT id, 20, 1000 FROM item;");
    }
    auto store = OpenInstance();
    const std::optional<ItemRecord> record = store->ReadRecord(JdKey("42"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->points.size(), 2u);
    EXPECT_EQ(record->currentPriceFen, 1000);
    EXPECT_EQ(store->PutWatch(JdKey("42"), {}, kNow), WatchPut::Created);
    EXPECT_EQ(store->ReadWatch(JdKey("42"))->priceWhenWatchedFen, 1000);
}

}  // namespace
}  // namespace prixolo::service
