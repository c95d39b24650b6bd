// What one PostgreSQL store keeps: changes only, out of stock as a point without a price,
// failures never as points, imported history, enrolment and removal.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "tests/service/postgres/PgStoreFixture.h"

namespace prixolo::service {

// Found by argument-dependent lookup from the comparisons of point lists below.
bool operator==(const PricePoint& left, const PricePoint& right) {
    return left.at == right.at && left.priceFen == right.priceFen;
}

std::ostream& operator<<(std::ostream& out, const PricePoint& point) {
    out << "{" << point.at << ", ";
    if (point.priceFen) {
        out << *point.priceFen;
    } else {
        out << "out of stock";
    }
    return out << "}";
}

namespace {

using namespace std::chrono_literals;
using testing::JdKey;
using testing::PgStoreFixture;

constexpr Seconds kNow = 1'700'000'000;

class PgStoreRecordTest : public PgStoreFixture {
  protected:
    void SetUp() override {
        PgStoreFixture::SetUp();
        if (!IsSkipped()) {
            store_ = OpenStore();
        }
    }

    std::int64_t ClaimOnly(const ItemKey& key, Seconds now) {
        const auto claimed = store_->ClaimDue(now, 1, "test", 60s, 0);
        EXPECT_EQ(claimed.size(), 1u);
        EXPECT_EQ(claimed.at(0).key.ref.id, key.ref.id);
        return claimed.at(0).itemId;
    }

    std::unique_ptr<PgStore> store_;
};

TEST_F(PgStoreRecordTest, HistoryKeepsChangesOnly) {
    const ItemKey key = JdKey("100012345678");
    ASSERT_TRUE(store_->Enrol(key, kNow));

    struct Step {
        std::optional<Observation> observation;  // absent: a failed collection
        std::optional<PricePoint> newPoint;
        std::optional<std::int64_t> currentPrice;
    };
    const Observation inStock1999{"电饭煲", 1999, "https://img/1.jpg", Availability::InStock};
    const Observation inStock1899{"电饭煲", 1899, "", Availability::InStock};
    const Observation outOfStock{"电饭煲", std::nullopt, "", Availability::OutOfStock};
    const Observation noPriceFound{"", std::nullopt, "", Availability::InStock};
    const std::vector<Step> steps = {
        {inStock1999, PricePoint{0, 1999}, 1999},         // the first observation
        {inStock1999, std::nullopt, 1999},                // unchanged
        {std::nullopt, std::nullopt, 1999},               // a failure is never a point
        {inStock1899, PricePoint{0, 1899}, 1899},         // price change
        {outOfStock, PricePoint{0, std::nullopt}, 1899},  // keeps the last known price
        {outOfStock, std::nullopt, 1899},                 // still out
        {noPriceFound, std::nullopt, 1899},               // in stock, price unknown
        {inStock1899, PricePoint{0, 1899}, 1899},         // back at the old price
    };
    std::vector<PricePoint> expected;
    Seconds now = kNow;
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const Step& step = steps[index];
        const std::int64_t itemId = ClaimOnly(key, now);
        now += 10;
        if (step.observation) {
            store_->RecordObservation(itemId, *step.observation, now, now);
        } else {
            store_->RecordFailure(itemId, CollectOutcome::NetworkError, "time-out", now, now);
        }
        if (step.newPoint) {
            expected.push_back(PricePoint{now, step.newPoint->priceFen});
        }
        const std::optional<ItemRecord> record = store_->ReadRecord(key);
        ASSERT_TRUE(record) << "step " << index;
        EXPECT_EQ(record->points, expected) << "step " << index;
        EXPECT_EQ(record->currentPriceFen, step.currentPrice) << "step " << index;
        EXPECT_EQ(record->title, "电饭煲") << "step " << index;
        EXPECT_EQ(record->imageUrl, "https://img/1.jpg") << "step " << index;
    }
}

TEST_F(PgStoreRecordTest, FailuresCountUntilASuccessAndA404MarksTheItemGone) {
    const ItemKey key = JdKey("404");
    store_->Enrol(key, kNow);
    store_->RecordFailure(ClaimOnly(key, kNow), CollectOutcome::NetworkError, "time-out", kNow,
                          kNow + 10);
    store_->RecordFailure(ClaimOnly(key, kNow + 10), CollectOutcome::Gone, "404", kNow + 10,
                          kNow + 20);
    std::vector<ItemStatus> items = store_->List();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].failCount, 2);
    EXPECT_EQ(items[0].lastError, "404");
    EXPECT_TRUE(items[0].gone);
    EXPECT_EQ(items[0].lastCheckedAt, kNow + 10);
    EXPECT_EQ(items[0].nextCheckAt, kNow + 20);

    store_->RecordObservation(ClaimOnly(key, kNow + 20),
                              Observation{"back", 500, "", Availability::InStock}, kNow + 20,
                              kNow + 30);
    items = store_->List();
    EXPECT_EQ(items[0].failCount, 0);
    EXPECT_EQ(items[0].lastError, "");
    EXPECT_FALSE(items[0].gone);
    EXPECT_EQ(items[0].lastPriceFen, 500);
}

TEST_F(PgStoreRecordTest, ImportedPointsReplaceTheirSecondAndTheNewestSetsTheCurrentPrice) {
    const ItemKey key{ItemRef{Shop::Suning, "12345678", "0000000000"}};
    store_->ImportPoint(key, PricePoint{kNow - 300, 3000}, kNow);
    store_->ImportPoint(key, PricePoint{kNow - 100, 2000}, kNow);
    store_->ImportPoint(key, PricePoint{kNow - 200, 2500}, kNow);  // older than the newest
    store_->ImportPoint(key, PricePoint{kNow - 300, 3100}, kNow);  // replaces its second
    std::optional<ItemRecord> record = store_->ReadRecord(key);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->points, (std::vector<PricePoint>{
                                  {kNow - 300, 3100}, {kNow - 200, 2500}, {kNow - 100, 2000}}));
    EXPECT_EQ(record->currentPriceFen, 2000);
    EXPECT_EQ(store_->CountDue(kNow, 0), 1);  // a new item is due at once

    store_->ImportPoint(key, PricePoint{kNow - 50, std::nullopt}, kNow);
    record = store_->ReadRecord(key);
    EXPECT_EQ(record->currentPriceFen, 2000);
    // The newest state is out of stock, so the same price seen again is a change.
    store_->RecordObservation(ClaimOnly(key, kNow),
                              Observation{"", 2000, "", Availability::InStock}, kNow, kNow + 60);
    EXPECT_EQ(store_->ReadRecord(key)->points.size(), 5u);
}

TEST_F(PgStoreRecordTest, EnrolUntrackAndKeysKeepShopsApart) {
    const ItemKey jd = JdKey("42");
    const ItemKey dangdang{ItemRef{Shop::Dangdang, "42", ""}};
    const ItemKey suningA{ItemRef{Shop::Suning, "42", "0000000001"}};
    const ItemKey suningB{ItemRef{Shop::Suning, "42", "0000000002"}};
    for (const ItemKey& key : {jd, dangdang, suningA, suningB}) {
        EXPECT_TRUE(store_->Enrol(key, kNow)) << key.ref.id << "/" << key.ref.shopCode;
        EXPECT_FALSE(store_->Enrol(key, kNow + 5));
    }
    EXPECT_EQ(store_->CountItems(), 4);
    EXPECT_FALSE(store_->ReadRecord(JdKey("43")));

    // An item untracked while it was collected takes nothing with it and brings nothing back.
    const auto claimed = store_->ClaimDue(kNow, 10, "test", 60s, 0);
    ASSERT_EQ(claimed.size(), 4u);
    EXPECT_TRUE(store_->Untrack(suningA));
    EXPECT_FALSE(store_->Untrack(suningA));
    for (const ClaimedItem& item : claimed) {
        store_->RecordObservation(item.itemId, Observation{"x", 1, "", Availability::InStock},
                                  kNow + 1, kNow + 100);
    }
    EXPECT_EQ(store_->CountItems(), 3);
    EXPECT_FALSE(store_->ReadRecord(suningA));
    ASSERT_TRUE(store_->ReadRecord(suningB));
    EXPECT_EQ(store_->ReadRecord(suningB)->key.ref.shopCode, "0000000002");
    EXPECT_EQ(store_->List().at(0).lastRequestedAt, kNow + 5);
    EXPECT_TRUE(store_->Healthy());
}

}  // namespace
}  // namespace prixolo::service
