// Several instances on one database: the schema is created once, work is claimed once, leases
// of a dead instance end, host slots are shared.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "service/store/SqliteDb.h"  // StoreError
#include "service/store/postgres/PgSchema.h"
#include "tests/service/postgres/PgStoreFixture.h"

namespace prixolo::service {
namespace {

using namespace std::chrono_literals;
using testing::JdKey;
using testing::PgStoreFixture;
using testing::ScratchSchema;

constexpr EpochSeconds kNow = SecondsSinceEpoch(1'700'000'000);

using PgMigrationTest = PgStoreFixture;

TEST_F(PgMigrationTest, TwoStoresMigratingAnEmptyDatabaseAtOnceCreateTheSchemaOnce) {
    // Several rounds on fresh schemas: without the lock, one of the two fails on most rounds.
    for (int round = 0; round < 3; ++round) {
        ScratchSchema empty(*testing::TestPostgresUri());
        std::promise<void> go;
        const std::shared_future<void> start = go.get_future().share();
        auto open = [&] {
            start.wait();
            PgStoreOptions options;
            options.connections = 1;
            return std::make_unique<PgStore>(empty.Uri(), CompiledHostSettings(), options);
        };
        auto first = std::async(std::launch::async, open);
        auto second = std::async(std::launch::async, open);
        go.set_value();
        ASSERT_NO_THROW(first.get()) << "round " << round;
        ASSERT_NO_THROW(second.get()) << "round " << round;

        PgConnection connection(empty.Uri());
        const PgResult versions =
            connection.Exec("SELECT version, count(*) FROM schema_migration GROUP BY version");
        EXPECT_EQ(versions.Rows(), LatestPgSchemaVersion());
        for (int row = 0; row < versions.Rows(); ++row) {
            EXPECT_EQ(versions.Int64(row, 1), 1) << "version " << versions.Int64(row, 0);
        }
    }
}

TEST_F(PgMigrationTest, NewerSchemaIsRefusedWithItsVersion) {
    OpenInstance();
    Connect().Exec("INSERT INTO schema_migration(version) VALUES ($1)",
                   {LatestPgSchemaVersion() + 1});
    try {
        OpenInstance();
        ADD_FAILURE() << "a newer schema was accepted";
    } catch (const StoreError& error) {
        EXPECT_NE(std::string(error.what()).find(std::to_string(LatestPgSchemaVersion() + 1)),
                  std::string::npos)
            << error.what();
    }
}

class PgInstancesTest : public PgStoreFixture {
  protected:
    void SetUp() override {
        PgStoreFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        for (int instance = 0; instance < 3; ++instance) {
            stores_.push_back(OpenInstance());
        }
    }

    std::vector<std::unique_ptr<PgStore>> stores_;
};

TEST_F(PgInstancesTest, ConcurrentClaimsHandOutEveryDueItemExactlyOnce) {
    constexpr int kItems = 300;
    for (int item = 0; item < kItems; ++item) {
        stores_[0]->Enrol(JdKey(std::to_string(100000 + item)), kNow - std::chrono::seconds(item));
    }
    std::vector<std::future<std::vector<std::int64_t>>> claims;
    for (std::size_t instance = 0; instance < stores_.size(); ++instance) {
        claims.push_back(std::async(std::launch::async, [&, instance] {
            std::vector<std::int64_t> ids;
            const std::string name = "instance-" + std::to_string(instance);
            for (;;) {
                const auto batch = stores_[instance]->ClaimDue(kNow, 7, name, 60s, EpochSeconds{});
                if (batch.empty()) {
                    return ids;
                }
                for (const ClaimedItem& item : batch) {
                    ids.push_back(item.itemId);
                }
            }
        }));
    }
    std::multiset<std::int64_t> all;
    for (auto& claim : claims) {
        const std::vector<std::int64_t> ids = claim.get();
        all.insert(ids.begin(), ids.end());
    }
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kItems));
    EXPECT_EQ(std::set<std::int64_t>(all.begin(), all.end()).size(), all.size())
        << "an item was claimed twice";
}

TEST_F(PgInstancesTest, LeaseHoldsUntilItEndsThenAnotherInstanceTakesOver) {
    PgStore& dying = *stores_[0];
    PgStore& survivor = *stores_[1];
    for (int item = 0; item < 5; ++item) {
        dying.Enrol(JdKey(std::to_string(200 + item)), kNow);
    }
    const auto held = dying.ClaimDue(kNow, 10, "dying", 60s, EpochSeconds{});
    ASSERT_EQ(held.size(), 5u);
    // It finished one item before it died; that one is not due again.
    dying.RecordObservation(held[0].itemId, Observation{"t", 100, "", Availability::InStock},
                            kNow + 1s, kNow + 3600s);

    EXPECT_TRUE(survivor.ClaimDue(kNow + 59s, 10, "survivor", 60s, EpochSeconds{}).empty());
    const auto takenOver = survivor.ClaimDue(kNow + 60s, 10, "survivor", 60s, EpochSeconds{});
    std::set<std::int64_t> expected;
    for (std::size_t index = 1; index < held.size(); ++index) {
        expected.insert(held[index].itemId);
    }
    std::set<std::int64_t> taken;
    for (const ClaimedItem& item : takenOver) {
        taken.insert(item.itemId);
    }
    EXPECT_EQ(taken, expected);
}

TEST_F(PgInstancesTest, ItemUntrackedOnOneInstanceWhileAnotherCollectsItStaysGone) {
    PgStore& collector = *stores_[0];
    PgStore& admin = *stores_[1];
    const ItemKey key = JdKey("31");
    collector.Enrol(key, kNow);
    const auto claimed = collector.ClaimDue(kNow, 1, "collector", 60s, EpochSeconds{});
    ASSERT_EQ(claimed.size(), 1u);
    EXPECT_TRUE(admin.Untrack(key));
    collector.RecordObservation(claimed[0].itemId, Observation{"t", 100, "", Availability::InStock},
                                kNow + 1s, kNow + 3600s);
    collector.RecordFailure(claimed[0].itemId, CollectOutcome::NetworkError, "time-out", kNow + 1s,
                            kNow + 3600s);
    EXPECT_FALSE(admin.ReadRecord(key));
    EXPECT_EQ(admin.CountItems(), 0);
    EXPECT_EQ(Connect().Exec("SELECT count(*) FROM price_point").Int64(0, 0), 0);
}

TEST_F(PgInstancesTest, HostSlotsFromSeveralInstancesKeepTheGap) {
    constexpr EpochMillis kStart = MillisSinceEpoch(1'700'000'000'000);
    constexpr std::chrono::milliseconds kGap{500};
    constexpr int kPerInstance = 10;
    std::vector<std::future<std::vector<EpochMillis>>> reservations;
    for (auto& store : stores_) {
        reservations.push_back(std::async(std::launch::async, [&store] {
            std::vector<EpochMillis> slots;
            for (int request = 0; request < kPerInstance; ++request) {
                slots.push_back(store->ReserveHostSlot("item.jd.com", kStart, kGap));
            }
            return slots;
        }));
    }
    std::vector<EpochMillis> slots;
    for (auto& reservation : reservations) {
        const auto some = reservation.get();
        slots.insert(slots.end(), some.begin(), some.end());
    }
    std::sort(slots.begin(), slots.end());
    ASSERT_EQ(slots.size(), stores_.size() * kPerInstance);
    for (std::size_t index = 0; index < slots.size(); ++index) {
        EXPECT_EQ(slots[index], kStart + kGap * static_cast<int>(index)) << "slot " << index;
    }
    // Another host has its own queue; a request long after the last slot goes at once.
    EXPECT_EQ(stores_[1]->ReserveHostSlot("product.dangdang.com", kStart, kGap), kStart);
    const EpochMillis later = slots.back() + 10s;
    EXPECT_EQ(stores_[2]->ReserveHostSlot("item.jd.com", later, kGap), later);
}

}  // namespace
}  // namespace prixolo::service
