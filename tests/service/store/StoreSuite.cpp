/*
 * These cases state what any Store must do, and they run once per backend through the fixture's
 * factory on that test's own scratch folder. The usual path is to enrol an item, claim it to learn
 * its id, record a look or a failure under that id, then read the record or the list back. Moments
 * are passed in as offsets from kT0, so leases and retries are tested without waiting.
 */
#include "tests/service/store/StoreSuite.h"

#include <filesystem>
#include <random>
#include <thread>

#include "tests/service/PointsText.h"

using namespace std::chrono_literals;

namespace prixolo::service {

namespace {

// The zero moment, passed as the asked-since limit. It lies before kT0, so no item is held back
// for not having been asked for lately.
constexpr EpochSeconds kLongAgo{};

Observation Seen(std::optional<std::int64_t> priceFen, const std::string& title = "Phone") {
    return Observed(priceFen, title, "https://img.example/p.jpg");
}

// Returns the id of the item by leasing it, as a collector would. Up to 100 due items are leased
// along the way, so a second call before the lease or next check is over finds nothing. If the
// item is not due, the test is marked failed but goes on with id 0, because the fatal ASSERT
// macros cannot be used in a function that returns a value.
std::int64_t Claim(Store& store, const ItemKey& key, EpochSeconds now) {
    for (const ClaimedItem& item : store.ClaimDue(now, 100, "test", kLease, kLongAgo)) {
        if (item.key.Text() == key.Text()) return item.itemId;
    }
    ADD_FAILURE() << key.Text() << " was not due at " << SecondsCount(now);
    return 0;
}

}  // namespace

void StoreSuite::SetUp() {
    // Calling an empty std::function throws, so backends that set no check must be tested for here
    // first. A skip leaves SetUp before the folder exists; the test body is then not run.
    if (GetParam().unavailable) {
        const std::string reason = GetParam().unavailable();
        if (!reason.empty()) GTEST_SKIP() << reason;
    }
    scratch_ = std::make_unique<ScratchDir>();
    scratchDir_ = scratch_->Path();
}

// The stores are locals of the test bodies, so they are closed before the folder object goes.
// After a skip the pointer is null and reset does nothing.
void StoreSuite::TearDown() { scratch_.reset(); }

// GoogleTest makes this part of the test's name, so backend names must be unique and made of
// letters, digits or underscores.
std::string StoreBackendName(const ::testing::TestParamInfo<StoreBackend>& info) {
    return info.param.name;
}

ItemKey Key(Shop shop, const std::string& id, const std::string& shopCode) {
    ItemKey key;
    key.ref = ItemRef{shop, id, shopCode};
    return key;
}

Observation Observed(std::optional<std::int64_t> priceFen, const std::string& title,
                     const std::string& imageUrl) {
    Observation observation;
    observation.title = title;
    observation.imageUrl = imageUrl;
    observation.priceFen = priceFen;
    // Tests whether a price is present, not its value: a price of 0 would still count as in stock.
    observation.availability = priceFen ? Availability::InStock : Availability::OutOfStock;
    return observation;
}

TEST_P(StoreSuite, EnrolsOnceAndKeysKeepShopsApart) {
    auto store = Open();
    EXPECT_FALSE(store->ReadRecord(Key(Shop::Jd, "1")));
    EXPECT_TRUE(store->Enrol(Key(Shop::Jd, "1"), kT0));
    EXPECT_FALSE(store->Enrol(Key(Shop::Jd, "1"), kT0 + 1s));
    EXPECT_TRUE(store->Enrol(Key(Shop::Dangdang, "1"), kT0));
    // The same id "1" stands for four items: two shops, and two shop codes within a third.
    EXPECT_TRUE(store->Enrol(Key(Shop::Suning, "1", "0000000001"), kT0));
    EXPECT_TRUE(store->Enrol(Key(Shop::Suning, "1", "0000000002"), kT0));
    EXPECT_EQ(store->CountItems(), 4);

    const std::optional<ItemRecord> fresh = store->ReadRecord(Key(Shop::Jd, "1"));
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->points.empty());
    EXPECT_FALSE(fresh->currentPriceFen);
    // Lookups mark an item asked for only when this is old, so it must be read.
    EXPECT_EQ(fresh->lastRequestedAt, kT0 + 1s);
}

TEST_P(StoreSuite, KeepsChangesOnlyAndTheLastKnownPrice) {
    auto store = Open();
    const ItemKey key = Key(Shop::Jd, "100012345678");
    store->Enrol(key, kT0);
    const std::int64_t id = Claim(*store, key, kT0);
    // price, availability: first, unchanged, new price, out of stock, still out, back in stock
    store->RecordObservation(id, Seen(1000), kT0, kT0 + 10s);
    store->RecordObservation(id, Seen(1000, "Phone 2"), kT0 + 10s, kT0 + 20s);
    store->RecordObservation(id, Seen(1200), kT0 + 20s, kT0 + 30s);
    store->RecordObservation(id, Seen(std::nullopt), kT0 + 30s, kT0 + 40s);
    store->RecordObservation(id, Seen(std::nullopt), kT0 + 40s, kT0 + 50s);
    store->RecordObservation(id, Seen(1200), kT0 + 50s, kT0 + 60s);

    const ItemRecord record = *store->ReadRecord(key);
    // Six looks leave four points. The second 1000 and the second out-of-stock look repeat the
    // state before them; 1200 at +50s counts again because the point before it has no price.
    const std::vector<PricePoint> expected = {
        {kT0, 1000}, {kT0 + 20s, 1200}, {kT0 + 30s, std::nullopt}, {kT0 + 50s, 1200}};
    // Fatal on a mismatch, since the loop below indexes both lists by the expected size.
    ASSERT_EQ(record.points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(record.points[i].at, expected[i].at) << i;
        EXPECT_EQ(record.points[i].priceFen, expected[i].priceFen) << i;
    }
    EXPECT_EQ(record.title, "Phone");  // the latest observation's
    EXPECT_EQ(record.currentPriceFen, 1200);
    EXPECT_EQ(record.imageUrl, "https://img.example/p.jpg");
}

TEST_P(StoreSuite, OutOfStockKeepsTheLastKnownPriceAsCurrent) {
    auto store = Open();
    const ItemKey key = Key(Shop::Dangdang, "29139893");
    store->Enrol(key, kT0);
    const std::int64_t id = Claim(*store, key, kT0);
    store->RecordObservation(id, Seen(4550), kT0, kT0 + 10s);
    store->RecordObservation(id, Seen(std::nullopt), kT0 + 10s, kT0 + 20s);
    EXPECT_EQ(store->ReadRecord(key)->currentPriceFen, 4550);
}

TEST_P(StoreSuite, FailuresAreNeverPointsAndCountUntilASuccess) {
    auto store = Open();
    const ItemKey key = Key(Shop::Jd, "7");
    store->Enrol(key, kT0);
    EXPECT_EQ(store->List()[0].lastOutcome, std::nullopt);
    std::int64_t id = Claim(*store, key, kT0);
    store->RecordFailure(id, CollectOutcome::NetworkError, "time-out", kT0, kT0 + 900s);
    // Due again exactly at the moment given with the failure; a second earlier, Claim would fail
    // the test.
    id = Claim(*store, key, kT0 + 900s);
    store->RecordFailure(id, CollectOutcome::Gone, "404", kT0 + 900s, kT0 + 2000s);
    EXPECT_TRUE(store->ReadRecord(key)->points.empty());

    std::vector<ItemStatus> list = store->List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].failCount, 2);
    EXPECT_EQ(list[0].lastError, "404");
    EXPECT_EQ(list[0].lastOutcome, CollectOutcome::Gone);
    EXPECT_TRUE(list[0].gone);
    // The time of the attempt itself, so a failed check counts as a check.
    EXPECT_EQ(list[0].lastCheckedAt, kT0 + 900s);
    EXPECT_EQ(list[0].nextCheckAt, kT0 + 2000s);

    id = Claim(*store, key, kT0 + 2000s);
    store->RecordObservation(id, Seen(500), kT0 + 2000s, kT0 + 3000s);
    list = store->List();
    EXPECT_EQ(list[0].failCount, 0);
    EXPECT_EQ(list[0].lastOutcome, CollectOutcome::Ok);
    EXPECT_FALSE(list[0].gone);
    EXPECT_EQ(list[0].lastPriceFen, 500);
    EXPECT_EQ(list[0].title, "Phone");
}

TEST_P(StoreSuite, LooksWithoutAPriceChangeTitleAndPictureOnly) {
    auto store = Open();
    const ItemKey key = Key(Shop::Jd, "8");
    store->Enrol(key, kT0);
    std::int64_t id = Claim(*store, key, kT0);
    store->RecordObservation(id, Seen(500), kT0, kT0 + 900s);
    const std::vector<ItemStatus> before = store->List();

    store->RecordLooks(id, "Phone, new name", "");
    std::optional<ItemRecord> record = store->ReadRecord(key);
    EXPECT_EQ(record->title, "Phone, new name");
    EXPECT_EQ(record->imageUrl, "https://img.example/p.jpg");  // empty: the old one stays
    store->RecordLooks(id, "", "https://img.example.cn/8.jpg");
    record = store->ReadRecord(key);
    EXPECT_EQ(record->title, "Phone, new name");
    EXPECT_EQ(record->imageUrl, "https://img.example.cn/8.jpg");
    EXPECT_EQ(record->points.size(), 1u);
    EXPECT_EQ(record->currentPriceFen, 500);
    // Looks must leave the schedule and the failure count alone, so both are compared with the
    // list taken before.
    const std::vector<ItemStatus> after = store->List();
    EXPECT_EQ(after[0].nextCheckAt, before[0].nextCheckAt);
    EXPECT_EQ(after[0].failCount, before[0].failCount);
}

TEST_P(StoreSuite, ClaimsDueItemsMostOverdueFirstAndHonoursLeases) {
    auto store = Open();
    store->Enrol(Key(Shop::Jd, "1"), kT0 + 20s);
    store->Enrol(Key(Shop::Jd, "2"), kT0);
    store->Enrol(Key(Shop::Jd, "3"), kT0 + 10s);
    store->Enrol(Key(Shop::Jd, "4"), kT0 + 1000s);  // not yet due

    // An item is first due at the moment it was enrolled with. At +50s that holds for "2" (+0s),
    // "3" (+10s) and "1" (+20s), but not for "4" (+1000s).
    EXPECT_EQ(store->CountDue(kT0 + 50s, kLongAgo), 3);
    std::vector<ClaimedItem> first = store->ClaimDue(kT0 + 50s, 2, "a", kLease, kLongAgo);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].key.ref.id, "2");
    EXPECT_EQ(first[1].key.ref.id, "3");

    // Held items are not taken again until their lease ends.
    std::vector<ClaimedItem> second = store->ClaimDue(kT0 + 50s, 10, "b", kLease, kLongAgo);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].key.ref.id, "1");
    EXPECT_TRUE(store->ClaimDue(kT0 + 60s, 10, "b", kLease, kLongAgo).empty());
    // Both claims were made at +50s, so their 300s leases end at +350s, and that very second
    // counts as free. "4" is still not due, hence three.
    EXPECT_EQ(store->ClaimDue(kT0 + 50s + kLease, 10, "b", kLease, kLongAgo).size(), 3u);
}

TEST_P(StoreSuite, ItemsNotAskedForSincePauseAndWakeWhenAskedAgain) {
    auto store = Open();
    const ItemKey key = Key(Shop::Jd, "9");
    store->Enrol(key, kT0);
    const EpochSeconds later = kT0 + 200 * 24h;
    // The limit falls on day 20 and the item was last asked for on day 0, so it is paused although
    // long overdue. Enrolling it again moves that date to day 200.
    const EpochSeconds askedSince = later - 180 * 24h;
    EXPECT_TRUE(store->ClaimDue(later, 10, "a", kLease, askedSince).empty());
    EXPECT_EQ(store->CountDue(later, askedSince), 0);
    store->Enrol(key, later);
    EXPECT_EQ(store->ClaimDue(later, 10, "a", kLease, askedSince).size(), 1u);
}

TEST_P(StoreSuite, PostponeReleasesWithoutCountingAFailure) {
    auto store = Open();
    const ItemKey key = Key(Shop::Amazon, "B00ABC1234");
    store->Enrol(key, kT0);
    const std::int64_t id = Claim(*store, key, kT0);
    store->Postpone(id, kT0 + 1800s);
    // The lease would have ended at +300s, so an empty answer at +1799s shows that the
    // postponement holds the item back.
    EXPECT_TRUE(store->ClaimDue(kT0 + 1799s, 10, "a", kLease, kLongAgo).empty());
    const std::vector<ClaimedItem> again = store->ClaimDue(kT0 + 1800s, 10, "a", kLease, kLongAgo);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].failCount, 0);
}

TEST_P(StoreSuite, HostSlotsKeepTheGapPerHost) {
    auto store = Open();
    using std::chrono::milliseconds;
    const EpochMillis t0 = EpochMillis(kT0);
    EXPECT_EQ(store->ReserveHostSlot("item.jd.com", t0, milliseconds(5000)), t0);
    EXPECT_EQ(store->ReserveHostSlot("item.jd.com", t0, milliseconds(5000)),
              t0 + milliseconds(5000));
    // The wait comes from the gap of the reservation before: that slot was at 5000 ms with a gap
    // of 5000, so this one starts at 10000 although it asks for only 250. It in turn frees the
    // host at 10250, well before the 60000 asked for below.
    EXPECT_EQ(store->ReserveHostSlot("item.jd.com", t0 + milliseconds(1), milliseconds(250)),
              t0 + milliseconds(10000));
    EXPECT_EQ(store->ReserveHostSlot("p.3.cn", t0, milliseconds(5000)), t0);
    // Long after the last slot, the next one starts at once.
    EXPECT_EQ(store->ReserveHostSlot("item.jd.com", t0 + milliseconds(60000), milliseconds(5000)),
              t0 + milliseconds(60000));
}

TEST_P(StoreSuite, ImportedPointsJoinTheHistoryAndSetTheCurrentPrice) {
    auto store = Open();
    const ItemKey key = Key(Shop::Dangdang, "42");
    store->ImportPoint(key, {kT0 - 200s, 900}, kT0);
    store->ImportPoint(key, {kT0 - 100s, 800}, kT0);
    store->ImportPoint(key, {kT0 - 300s, 1000}, kT0);          // older: current stays the newest
    store->ImportPoint(key, {kT0 - 200s, std::nullopt}, kT0);  // replaces the one at that second
    // The newest point by its own time sets the price, not the last one imported: 800 at -100s
    // wins over both later calls.
    EXPECT_EQ(store->ReadRecord(key)->currentPriceFen, 800);
    EXPECT_EQ(PointsText(store->ReadRecord(key)->points),
              PointsText({{kT0 - 300s, 1000}, {kT0 - 200s, std::nullopt}, {kT0 - 100s, 800}}));

    // An observation equal to the newest imported point adds nothing.
    const std::int64_t id = Claim(*store, key, kT0);
    store->RecordObservation(id, Seen(800), kT0, kT0 + 10s);
    EXPECT_EQ(store->ReadRecord(key)->points.size(), 3u);
}

TEST_P(StoreSuite, UntrackForgetsItemAndHistory) {
    auto store = Open();
    const ItemKey key = Key(Shop::Jd, "5");
    store->ImportPoint(key, {kT0, 100}, kT0);
    EXPECT_TRUE(store->Untrack(key));
    EXPECT_FALSE(store->Untrack(key));
    EXPECT_FALSE(store->ReadRecord(key));
    // Enrolling the same key again shows that the history was really deleted and not just hidden
    // with the item.
    store->Enrol(key, kT0);
    EXPECT_TRUE(store->ReadRecord(key)->points.empty());
}

TEST_P(StoreSuite, ReopenedStoreServesTheSameRecords) {
    const ItemKey key = Key(Shop::Suning, "10012345", "0000000000");
    {
        // The inner scope closes the first store before the second opens on the same folder, as in
        // a restart.
        auto store = Open();
        store->Enrol(key, kT0);
        const std::int64_t id = Claim(*store, key, kT0);
        store->RecordObservation(id, Seen(2500, "洗衣机"), kT0, kT0 + 10s);
    }
    auto reopened = Open();
    EXPECT_TRUE(reopened->Healthy());
    const std::optional<ItemRecord> record = reopened->ReadRecord(key);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->title, "洗衣机");
    ASSERT_EQ(record->points.size(), 1u);
    EXPECT_EQ(record->points[0].priceFen, 2500);
}

TEST_P(StoreSuite, ConcurrentReadersSeeWholeObservations) {
    auto store = Open();
    const ItemKey key = Key(Shop::Jd, "77");
    store->Enrol(key, kT0);
    const std::int64_t id = Claim(*store, key, kT0);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            const std::optional<ItemRecord> record = store->ReadRecord(key);
            // The point and the item's current price are written in one transaction.
            if (record && !record->points.empty() &&
                record->points.back().priceFen != record->currentPriceFen) {
                ++torn;
            }
        }
    });
    // Each price differs from the one before, so each of the 200 looks adds a point.
    for (int i = 1; i <= 200; ++i)
        store->RecordObservation(id, Seen(i), kT0 + std::chrono::seconds(i),
                                 kT0 + std::chrono::seconds(i + 1));
    // Must come before the join, or the reader would loop forever. The join in turn must come
    // before the locals the reader uses by reference go out of scope.
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(store->ReadRecord(key)->points.size(), 200u);
}

}  // namespace prixolo::service
