// The watch list in every store: which observations write which alerts, the watches themselves,
// and each alert's delivery per channel.

#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/service/store/StoreSuite.h"

using namespace std::chrono_literals;

namespace prixolo::service {
namespace {

constexpr std::chrono::hours kDay(24);

const ItemKey kPhone = Key(Shop::Jd, "100012345678");

// How long after its last registration a channel counts as removed, in the tests below.
const std::chrono::seconds kRemovedAfter(600);

// Instance `instance` delivers on `channels` from `now` for ten minutes.
ChannelRegistration Registration(const std::string& instance, std::vector<std::string> channels,
                                 EpochSeconds now, bool takeOver = false) {
    return {instance, std::move(channels), now, now + 600s, kRemovedAfter, takeOver};
}

// Channels registered for longer than any test here runs.
void Register(Store& store, std::vector<std::string> channels) {
    ChannelRegistration registration = Registration("a", std::move(channels), kT0);
    registration.until = kT0 + 365 * kDay;
    store.RegisterChannels(registration);
}

Observation Seen(std::optional<std::int64_t> priceFen) { return Observed(priceFen, "手机"); }

// The collector's side: the item is looked at and the look recorded.
void Observe(Store& store, const ItemKey& key, EpochSeconds at,
             std::optional<std::int64_t> priceFen) {
    store.Enrol(key, at);
    store.RecordObservation(store.ReadRecord(key)->itemId, Seen(priceFen), at, at + 60s);
}

WatchSettings Target(std::int64_t fen) { return WatchSettings{fen, std::nullopt, false}; }
WatchSettings Drop(int percent) { return WatchSettings{std::nullopt, percent, false}; }
WatchSettings Restock() { return WatchSettings{std::nullopt, std::nullopt, true}; }

// One step of an item's life: a look, a watch set up or changed, or an imported point.
struct Step {
    enum class Kind { Look, Watch, Import } kind;
    EpochSeconds at;
    std::optional<std::int64_t> priceFen;
    WatchSettings settings;
};

Step Look(EpochSeconds at, std::optional<std::int64_t> priceFen) {
    return {Step::Kind::Look, at, priceFen, {}};
}
Step Watch(EpochSeconds at, WatchSettings settings) {
    return {Step::Kind::Watch, at, std::nullopt, settings};
}
Step Import(EpochSeconds at, std::int64_t priceFen) {
    return {Step::Kind::Import, at, priceFen, {}};
}

struct Expected {
    AlertKind kind;
    std::optional<std::int64_t> oldPriceFen;
    std::optional<std::int64_t> newPriceFen;
    EpochSeconds at;
};

struct AlertCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<Expected> alerts;
};

void Apply(Store& store, const ItemKey& key, const Step& step) {
    switch (step.kind) {
        case Step::Kind::Look:
            Observe(store, key, step.at, step.priceFen);
            break;
        case Step::Kind::Watch:
            store.PutWatch(key, step.settings, step.at);
            break;
        case Step::Kind::Import:
            store.ImportPoint(key, PricePoint{step.at, step.priceFen}, step.at);
            break;
    }
}

const std::vector<AlertCase>& AlertCases() {
    using K = AlertKind;
    constexpr EpochSeconds t = kT0;
    static const std::vector<AlertCase> cases = {
        {"unwatched items raise nothing", {Look(t, 1000), Look(t + 1s, 500)}, {}},
        {"below target once, again only after a clear rise",
         {Watch(t, Target(900)), Look(t + 1s, 1000), Look(t + 2s, 900), Look(t + 3s, 899),
          Look(t + 4s, 917), Look(t + 5s, 899), Look(t + 6s, 918), Look(t + 7s, 900)},
         {{K::BelowTarget, 1000, 900, t + 2s}, {K::BelowTarget, 918, 900, t + 7s}}},
        {"watched at the target already: quiet until it has risen",
         {Look(t, 800), Watch(t + 1s, Target(900)), Look(t + 2s, 850), Look(t + 3s, 950),
          Look(t + 4s, 900)},
         {{K::BelowTarget, 950, 900, t + 4s}}},
        {"a drop from the price when watched, then from the alert's price",
         {Look(t, 1000), Watch(t + 1s, Drop(10)), Look(t + 2s, 950), Look(t + 3s, 1100),
          Look(t + 4s, 900), Look(t + 5s, 850), Look(t + 6s, 810)},
         {{K::PriceDrop, 1000, 900, t + 4s}, {K::PriceDrop, 900, 810, t + 6s}}},
        {"no price when watched: the first price seen is the reference",
         {Watch(t, Drop(10)), Look(t + 1s, 1000), Look(t + 2s, 900)},
         {{K::PriceDrop, 1000, 900, t + 2s}}},
        {"back in stock when asked for",
         {Look(t, 1000), Watch(t + 1s, Restock()), Look(t + 2s, std::nullopt),
          Look(t + 3s, std::nullopt), Look(t + 4s, 1000)},
         {{K::BackInStock, 1000, 1000, t + 4s}}},
        {"back in stock not asked for",
         {Look(t, 1000), Watch(t + 1s, Target(500)), Look(t + 2s, std::nullopt),
          Look(t + 3s, 1000)},
         {}},
        {"lowest ever once the item has a week of history",
         {Look(t, 1000), Watch(t + 1s, {}), Look(t + kDay, 900), Look(t + 7 * kDay, 850),
          Look(t + 8 * kDay, 850)},
         {{K::LowestEver, 900, 850, t + 7 * kDay}}},
        {"imported points raise nothing but count as history",
         {Look(t, 1000), Watch(t + 1s, {WatchSettings{900, 10, true}}), Import(t - 30 * kDay, 700),
          Look(t + 8 * kDay, 800), Look(t + 9 * kDay, 650)},
         {{K::BelowTarget, 1000, 800, t + 8 * kDay},
          {K::PriceDrop, 1000, 800, t + 8 * kDay},
          {K::PriceDrop, 800, 650, t + 9 * kDay},
          {K::LowestEver, 700, 650, t + 9 * kDay}}},
        {"one look, several alerts, in the rules' order",
         {Look(t, 1000), Watch(t + 1s, {WatchSettings{900, 10, false}}), Look(t + 2s, 900)},
         {{K::BelowTarget, 1000, 900, t + 2s}, {K::PriceDrop, 1000, 900, t + 2s}}},
        {"a changed target is armed again, a changed drop measures from the current price",
         {Look(t, 1000), Watch(t + 1s, Target(900)), Look(t + 2s, 880),
          Watch(t + 3s, {WatchSettings{850, 10, false}}), Look(t + 4s, 840), Look(t + 5s, 790),
          Watch(t + 6s, {WatchSettings{850, 10, false}}), Look(t + 7s, 780)},
         {{K::BelowTarget, 1000, 880, t + 2s},
          {K::BelowTarget, 880, 840, t + 4s},
          {K::PriceDrop, 880, 790, t + 5s}}},
    };
    return cases;
}

TEST_P(StoreSuite, WatchedItemsRaiseEachAlertOnce) {
    auto store = Open();
    for (const AlertCase& alertCase : AlertCases()) {
        SCOPED_TRACE(alertCase.name);
        const ItemKey key = Key(Shop::Jd, std::to_string(&alertCase - AlertCases().data() + 1));
        for (const Step& step : alertCase.steps) Apply(*store, key, step);
        // The cases share the store: each reads its own item's alerts.
        std::vector<AlertNotice> alerts = store->ReadAlerts(0, 100);
        alerts.erase(
            std::remove_if(alerts.begin(), alerts.end(),
                           [&](const AlertNotice& alert) { return alert.key != key.Text(); }),
            alerts.end());
        ASSERT_EQ(alerts.size(), alertCase.alerts.size());
        for (std::size_t i = 0; i < alerts.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(alerts[i].kind, alertCase.alerts[i].kind);
            EXPECT_EQ(alerts[i].oldPriceFen, alertCase.alerts[i].oldPriceFen);
            EXPECT_EQ(alerts[i].newPriceFen, alertCase.alerts[i].newPriceFen);
            EXPECT_EQ(alerts[i].at, alertCase.alerts[i].at);
        }
    }
}

TEST_P(StoreSuite, AnAlertKeepsTitleAndPageLinkAndOutlivesItsItem) {
    auto store = Open();
    const ItemKey book = Key(Shop::Amazon, "B00ABC1234");
    Observe(*store, book, kT0, 5000);
    store->PutWatch(book, Target(4000), kT0);
    Register(*store, {"webhook"});
    Observe(*store, book, kT0 + 60s, 3900);
    store->RecordLooks(store->ReadRecord(book)->itemId, "新书名", "");

    EXPECT_TRUE(store->Untrack(book));
    EXPECT_EQ(store->CountWatches(), 0);
    const std::vector<AlertNotice> alerts = store->ReadAlerts(0, 10);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].key, "amazon:B00ABC1234");
    EXPECT_EQ(alerts[0].title, "手机");  // as it was when raised
    // The page itself, not the price query's escaped form.
    EXPECT_EQ(alerts[0].link.rfind("http://", 0), 0u) << alerts[0].link;
    EXPECT_NE(alerts[0].link.find("/dp/B00ABC1234"), std::string::npos) << alerts[0].link;
    EXPECT_EQ(store->CountDeliveries().pending, 1);
}

TEST_P(StoreSuite, PutWatchCreatesFromTheHistoryThenUpdatesTheSettings) {
    auto store = Open();
    Observe(*store, kPhone, kT0, 1000);
    EXPECT_EQ(store->PutWatch(kPhone, Target(900), kT0 + 10s), WatchPut::Created);
    std::optional<StoredWatch> watch = store->ReadWatch(kPhone);
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->key.Text(), kPhone.Text());
    EXPECT_EQ(watch->watchedAt, kT0 + 10s);
    EXPECT_EQ(watch->priceWhenWatchedFen, 1000);
    EXPECT_EQ(watch->settings.targetFen, 900);

    const WatchSettings changed{std::nullopt, 15, true};
    EXPECT_EQ(store->PutWatch(kPhone, changed, kT0 + 20s), WatchPut::Updated);
    watch = store->ReadWatch(kPhone);
    EXPECT_EQ(watch->watchedAt, kT0 + 10s);
    EXPECT_EQ(watch->priceWhenWatchedFen, 1000);
    EXPECT_EQ(watch->settings.targetFen, std::nullopt);
    EXPECT_EQ(watch->settings.dropPercent, 15);
    EXPECT_TRUE(watch->settings.notifyRestock);
    EXPECT_EQ(store->CountWatches(), 1);
    EXPECT_EQ(store->ReadStatus(kPhone)->lastRequestedAt, kT0 + 20s);  // asked for, like a lookup

    // An item never seen is enrolled; one out of stock has no price when watched.
    const ItemKey fresh = Key(Shop::Dangdang, "29139893");
    const ItemKey gone = Key(Shop::Suning, "10012345", "0000000000");
    Observe(*store, gone, kT0, std::nullopt);
    EXPECT_EQ(store->PutWatch(fresh, {}, kT0 + 30s), WatchPut::Created);
    EXPECT_EQ(store->PutWatch(gone, {}, kT0 + 40s), WatchPut::Created);
    EXPECT_TRUE(store->ReadRecord(fresh));
    EXPECT_EQ(store->ReadWatch(fresh)->priceWhenWatchedFen, std::nullopt);
    EXPECT_EQ(store->ReadWatch(gone)->priceWhenWatchedFen, std::nullopt);

    std::vector<std::string> listed;
    for (const StoredWatch& each : store->ListWatches()) listed.push_back(each.key.Text());
    EXPECT_EQ(listed, (std::vector<std::string>{kPhone.Text(), fresh.Text(), gone.Text()}));
    EXPECT_EQ(store->CountWatches(), 3);
}

TEST_P(StoreSuite, DeleteWatchKeepsTheItemAndItsAlertsAndRaisesNoMore) {
    auto store = Open();
    Observe(*store, kPhone, kT0, 1000);
    store->PutWatch(kPhone, Target(900), kT0);
    Observe(*store, kPhone, kT0 + 60s, 800);
    EXPECT_TRUE(store->DeleteWatch(kPhone));
    EXPECT_FALSE(store->DeleteWatch(kPhone));
    EXPECT_FALSE(store->DeleteWatch(Key(Shop::Jd, "404")));
    EXPECT_FALSE(store->ReadWatch(kPhone));
    Observe(*store, kPhone, kT0 + 120s, 1000);
    Observe(*store, kPhone, kT0 + 180s, 700);
    EXPECT_EQ(store->ReadAlerts(0, 10).size(), 1u);
    EXPECT_EQ(store->ReadRecord(kPhone)->points.size(), 4u);
    EXPECT_EQ(store->CountWatches(), 0);
    EXPECT_TRUE(store->ListWatches().empty());
}

TEST_P(StoreSuite, ReadStatusIsOneRowOfTheList) {
    auto store = Open();
    EXPECT_FALSE(store->ReadStatus(kPhone));
    Observe(*store, kPhone, kT0, 1000);
    Observe(*store, Key(Shop::Jd, "2"), kT0, 2000);
    const std::optional<ItemStatus> status = store->ReadStatus(kPhone);
    ASSERT_TRUE(status);
    const ItemStatus listed = store->List()[0];
    EXPECT_EQ(status->itemId, listed.itemId);
    EXPECT_EQ(status->key.Text(), kPhone.Text());
    EXPECT_EQ(status->lastPriceFen, 1000);
    EXPECT_EQ(status->lastCheckedAt, kT0);
    EXPECT_EQ(status->nextCheckAt, kT0 + 60s);
    EXPECT_EQ(status->lastOutcome, CollectOutcome::Ok);
    EXPECT_EQ(status->title, "手机");
}

std::vector<std::pair<EpochSeconds, std::optional<std::int64_t>>> PointsOf(
    const ItemRecord& record) {
    std::vector<std::pair<EpochSeconds, std::optional<std::int64_t>>> points;
    for (const PricePoint& point : record.points) points.emplace_back(point.at, point.priceFen);
    return points;
}

void ExpectSameRecord(const ItemRecord& batch, const ItemRecord& single) {
    EXPECT_EQ(batch.itemId, single.itemId);
    EXPECT_EQ(batch.key.Text(), single.key.Text());
    EXPECT_EQ(batch.title, single.title);
    EXPECT_EQ(batch.imageUrl, single.imageUrl);
    EXPECT_EQ(batch.currentPriceFen, single.currentPriceFen);
    EXPECT_EQ(batch.lastRequestedAt, single.lastRequestedAt);
    EXPECT_EQ(PointsOf(batch), PointsOf(single));
}

void ExpectSameStatus(const ItemStatus& batch, const ItemStatus& single) {
    EXPECT_EQ(batch.itemId, single.itemId);
    EXPECT_EQ(batch.key.Text(), single.key.Text());
    EXPECT_EQ(batch.title, single.title);
    EXPECT_EQ(batch.lastRequestedAt, single.lastRequestedAt);
    EXPECT_EQ(batch.lastCheckedAt, single.lastCheckedAt);
    EXPECT_EQ(batch.lastPriceFen, single.lastPriceFen);
    EXPECT_EQ(batch.failCount, single.failCount);
    EXPECT_EQ(batch.lastError, single.lastError);
    EXPECT_EQ(batch.lastOutcome, single.lastOutcome);
    EXPECT_EQ(batch.nextCheckAt, single.nextCheckAt);
    EXPECT_EQ(batch.gone, single.gone);
}

TEST_P(StoreSuite, ReadWatchedItemsGivesEachWatchWithItsOwnRecordAndStatus) {
    auto store = Open();
    EXPECT_TRUE(store->ReadWatchedItems().empty());

    // Watched in the opposite order of the items' ids, so points cannot follow by position.
    Observe(*store, kPhone, kT0, 1000);
    Observe(*store, kPhone, kT0 + 60s, std::nullopt);
    Observe(*store, kPhone, kT0 + 120s, 900);
    store->RecordLooks(store->ReadRecord(kPhone)->itemId, "", "https://img.example/phone.jpg");
    const ItemKey book = Key(Shop::Amazon, "B00ABC1234");
    Observe(*store, book, kT0, 5000);
    store->RecordFailure(store->ReadRecord(book)->itemId, CollectOutcome::NetworkError,
                         "network: timed out", kT0 + 90s, kT0 + 900s);
    const ItemKey fresh = Key(Shop::Dangdang, "29139893");  // never looked at
    store->PutWatch(fresh, {}, kT0 + 130s);
    store->PutWatch(book, Drop(10), kT0 + 140s);
    store->PutWatch(kPhone, Target(800), kT0 + 150s);
    // Neither an item never watched nor one no longer watched is read.
    Observe(*store, Key(Shop::Suning, "10012345", "0000000000"), kT0, 3000);
    const ItemKey dropped = Key(Shop::Jd, "2");
    Observe(*store, dropped, kT0, 2000);
    store->PutWatch(dropped, {}, kT0 + 160s);
    store->DeleteWatch(dropped);

    const std::vector<WatchedItem> items = store->ReadWatchedItems();
    const std::vector<StoredWatch> watches = store->ListWatches();
    ASSERT_EQ(items.size(), 3u);
    ASSERT_EQ(watches.size(), 3u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ItemKey& key = watches[i].key;
        SCOPED_TRACE(key.Text());
        EXPECT_EQ(items[i].watch.key.Text(), key.Text());
        EXPECT_EQ(items[i].watch.watchedAt, watches[i].watchedAt);
        EXPECT_EQ(items[i].watch.settings.targetFen, watches[i].settings.targetFen);
        EXPECT_EQ(items[i].watch.settings.dropPercent, watches[i].settings.dropPercent);
        EXPECT_EQ(items[i].watch.priceWhenWatchedFen, watches[i].priceWhenWatchedFen);
        ExpectSameRecord(items[i].record, *store->ReadRecord(key));
        ExpectSameStatus(items[i].status, *store->ReadStatus(key));
    }
    EXPECT_EQ(items[0].watch.key.Text(), fresh.Text());
    EXPECT_TRUE(items[0].record.points.empty());
    EXPECT_EQ(items[1].status.lastOutcome, CollectOutcome::NetworkError);
    EXPECT_EQ(items[2].record.points.size(), 3u);
    EXPECT_EQ(items[2].record.imageUrl, "https://img.example/phone.jpg");
}

// Alerts at kT0 + 1s, + 2, ... : a target met and left again, `count` times.
// `count` below_target alerts on the item, at from + 1s, + 3, ...
void RaiseAlerts(Store& store, const ItemKey& key, int count, EpochSeconds from = kT0) {
    store.PutWatch(key, Target(900), from);
    EpochSeconds at = from;
    for (int i = 0; i < count; ++i) {
        Observe(store, key, at += 1s, 900);
        Observe(store, key, at += 1s, 1000);
    }
}

TEST_P(StoreSuite, AlertsAreReadInPagesOldestFirst) {
    auto store = Open();
    RaiseAlerts(*store, kPhone, 5);
    std::vector<std::int64_t> ids;
    std::int64_t after = 0;
    std::vector<std::size_t> pages;
    for (std::vector<AlertNotice> page; !(page = store->ReadAlerts(after, 2)).empty();) {
        pages.push_back(page.size());
        for (const AlertNotice& alert : page) ids.push_back(alert.id);
        after = page.back().id;
    }
    EXPECT_EQ(pages, (std::vector<std::size_t>{2, 2, 1}));
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_TRUE(store->ReadAlerts(0, 0).empty());
    EXPECT_TRUE(store->ReadAlerts(ids.back(), 10).empty());
}

TEST_P(StoreSuite, AnAlertIsClaimedForTheDesktopOnce) {
    auto store = Open();
    Register(*store, {"desktop"});
    RaiseAlerts(*store, kPhone, 3);
    std::vector<std::int64_t> ids;
    for (const AlertNotice& alert : store->ReadAlerts(0, 10)) {
        EXPECT_EQ(alert.shownBy, std::nullopt);
        ids.push_back(alert.id);
    }
    ASSERT_EQ(ids.size(), 3u);
    const EpochMillis at = EpochMillis(kT0) + 250ms;

    EXPECT_TRUE(store->ClaimAlertsShown({}, kShownByProgram, at).empty());
    // Unknown ids claim nothing; the answer is ascending whatever the order asked.
    EXPECT_EQ(store->ClaimAlertsShown({ids[2], ids[0], ids[2] + 1000}, kShownByProgram, at),
              (std::vector<std::int64_t>{ids[0], ids[2]}));
    // A second claim, by anyone, gets only what is still unclaimed.
    EXPECT_EQ(store->ClaimAlertsShown(ids, kShownByDesktopChannel, at),
              (std::vector<std::int64_t>{ids[1]}));
    EXPECT_TRUE(store->ClaimAlertsShown({ids[1]}, kShownByDesktopChannel, at).empty());

    const std::vector<AlertNotice> alerts = store->ReadAlerts(0, 10);
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts[0].shownBy, kShownByProgram);
    EXPECT_EQ(alerts[1].shownBy, kShownByDesktopChannel);
    EXPECT_EQ(alerts[2].shownBy, kShownByProgram);
    // A delivery carries the mark, so the desktop channel knows its own claim again.
    const std::vector<DeliveryTask> tasks =
        store->ClaimDueDeliveries({"desktop"}, kT0 + 100s, 10, "a", kLease);
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[1].alert.shownBy, kShownByDesktopChannel);
    EXPECT_EQ(tasks[2].alert.shownBy, kShownByProgram);
}

// The desktop channel and the program claiming the same alerts at once: each alert goes to
// exactly one of them.
TEST_P(StoreSuite, RacingClaimsShareTheAlertsWithoutOverlap) {
    auto store = Open();
    RaiseAlerts(*store, kPhone, 20);
    std::vector<std::int64_t> ids;
    for (const AlertNotice& alert : store->ReadAlerts(0, 100)) ids.push_back(alert.id);
    std::vector<std::int64_t> reversed(ids.rbegin(), ids.rend());
    std::vector<std::int64_t> byProgram;
    std::vector<std::int64_t> byDesktop;
    const auto claimOneByOne = [&store](const std::vector<std::int64_t>& order, const char* by,
                                        std::vector<std::int64_t>& claimed) {
        for (const std::int64_t id : order) {
            for (const std::int64_t got : store->ClaimAlertsShown({id}, by, MillisSinceEpoch(1))) {
                claimed.push_back(got);
            }
        }
    };
    std::thread program([&] { claimOneByOne(ids, kShownByProgram, byProgram); });
    claimOneByOne(reversed, kShownByDesktopChannel, byDesktop);
    program.join();

    std::vector<std::int64_t> all = byProgram;
    all.insert(all.end(), byDesktop.begin(), byDesktop.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, ids);
}

TEST_P(StoreSuite, DeliveriesAreLeasedRetriedAndEndDeliveredOrGivenUp) {
    auto store = Open();
    Register(*store, {"webhook", "mail"});
    Register(*store, {"webhook"});   // again: harmless
    RaiseAlerts(*store, kPhone, 3);  // alerts at kT0 + 1s, + 3, + 5
    EXPECT_EQ(store->CountDeliveries().pending, 6);
    const EpochSeconds now = kT0 + 100s;

    EXPECT_TRUE(store->ClaimDueDeliveries({"webhook"}, kT0, 10, "a", kLease).empty());  // not due
    EXPECT_TRUE(store->ClaimDueDeliveries({}, now, 10, "a", kLease).empty());
    std::vector<DeliveryTask> tasks = store->ClaimDueDeliveries({"webhook"}, now, 2, "a", kLease);
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_LT(tasks[0].alert.id, tasks[1].alert.id);
    EXPECT_EQ(tasks[0].channel, "webhook");
    EXPECT_EQ(tasks[0].alert.kind, AlertKind::BelowTarget);
    EXPECT_EQ(tasks[0].alert.key, kPhone.Text());
    EXPECT_EQ(tasks[0].alert.newPriceFen, 900);
    EXPECT_EQ(tasks[0].failedAttempts, 0);
    EXPECT_EQ(tasks[0].firstAttemptAt, std::nullopt);
    const std::int64_t first = tasks[0].alert.id;
    const std::int64_t second = tasks[1].alert.id;

    // Leased: another instance gets only the third; once the lease ends, it gets them all.
    tasks = store->ClaimDueDeliveries({"webhook"}, now + 1s, 10, "b", kLease);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_GT(tasks[0].alert.id, second);
    tasks = store->ClaimDueDeliveries({"webhook"}, now + 1s + kLease, 10, "b", kLease);
    EXPECT_EQ(tasks.size(), 3u);

    // Failed and retried later; failed for good; delivered.
    store->RecordDeliveryAttempt(first, "webhook", {now, false, "HTTP 500", now + 60s});
    store->RecordDeliveryAttempt(second, "webhook", {now, false, "HTTP 404", std::nullopt});
    store->RecordDeliveryAttempt(second, "mail", {now, true, "", std::nullopt});
    // The third is still leased to "b"; the first is due again at now + 60.
    EXPECT_TRUE(store->ClaimDueDeliveries({"webhook"}, now + 59s, 10, "c", kLease).empty());
    tasks = store->ClaimDueDeliveries({"webhook"}, now + 60s, 10, "c", kLease);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].alert.id, first);
    EXPECT_EQ(tasks[0].failedAttempts, 1);
    EXPECT_EQ(tasks[0].firstAttemptAt, now);
    EXPECT_EQ(tasks[0].lastAttemptAt, now);
    store->RecordDeliveryAttempt(first, "webhook", {now + 60s, false, "HTTP 500", now + 180s});
    tasks = store->ClaimDueDeliveries({"webhook"}, now + 180s, 10, "c", kLease);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].failedAttempts, 2);
    EXPECT_EQ(tasks[0].firstAttemptAt, now);
    EXPECT_EQ(tasks[0].lastAttemptAt, now + 60s);

    const DeliveryCounts counts = store->CountDeliveries();
    EXPECT_EQ(counts.pending, 4);
    EXPECT_EQ(counts.delivered, 1);
    EXPECT_EQ(counts.givenUp, 1);
    // A late report on a delivery that has ended changes nothing.
    store->RecordDeliveryAttempt(second, "webhook", {now + 200s, true, "", std::nullopt});
    EXPECT_EQ(store->CountDeliveries().givenUp, 1);
    EXPECT_EQ(store->CountDeliveries().delivered, 1);
}

TEST_P(StoreSuite, AChannelRegisteredAfterAnAlertDeliversOnlyLaterOnes) {
    auto store = Open();
    Register(*store, {"webhook"});
    RaiseAlerts(*store, kPhone, 1);
    Register(*store, {"desktop"});
    RaiseAlerts(*store, Key(Shop::Jd, "2"), 1);
    const std::vector<AlertNotice> alerts = store->ReadAlerts(0, 10);
    ASSERT_EQ(alerts.size(), 2u);
    const std::vector<DeliveryTask> desktop =
        store->ClaimDueDeliveries({"desktop"}, kT0 + 100s, 10, "a", kLease);
    ASSERT_EQ(desktop.size(), 1u);
    EXPECT_EQ(desktop[0].alert.id, alerts[1].id);
    // Both webhook deliveries; the desktop one is leased already.
    EXPECT_EQ(store->ClaimDueDeliveries({"webhook", "desktop"}, kT0 + 100s, 10, "a", kLease).size(),
              2u);
    EXPECT_EQ(store->CountDeliveries().pending, 3);
}

TEST_P(StoreSuite, WatchesAlertsAndDeliveriesSurviveAReopen) {
    {
        auto store = Open();
        Register(*store, {"webhook"});
        RaiseAlerts(*store, kPhone, 1);
    }
    auto store = Open();
    EXPECT_EQ(store->CountWatches(), 1);
    EXPECT_EQ(store->ReadAlerts(0, 10).size(), 1u);
    EXPECT_EQ(store->ClaimDueDeliveries({"webhook"}, kT0 + 100s, 10, "a", kLease).size(), 1u);
    // The watch went on where it was: at 1000 now, armed again.
    Observe(*store, kPhone, kT0 + 200s, 850);
    EXPECT_EQ(store->ReadAlerts(0, 10).size(), 2u);
}

// The desktop channel's hold while it shows an alert: read as not shown by everyone, passed by
// by the program's claim, and ended either shown or let go for the program. A hold whose attempt
// died is let go once its delivery's lease has ended.
TEST_P(StoreSuite, AHoldOnShowingReadsAsNotShownAndEndsShownOrLetGo) {
    auto store = Open();
    Register(*store, {"desktop", "webhook"});
    RaiseAlerts(*store, kPhone, 3);
    std::vector<std::int64_t> ids;
    for (const AlertNotice& alert : store->ReadAlerts(0, 10)) ids.push_back(alert.id);
    ASSERT_EQ(ids.size(), 3u);
    const EpochMillis at = EpochMillis(kT0) + 500ms;

    EXPECT_TRUE(store->HoldAlertForShowing(ids[0], kShownByDesktopChannel));
    EXPECT_TRUE(store->HoldAlertForShowing(ids[0], kShownByDesktopChannel));  // its own, again
    EXPECT_EQ(store->ReadAlerts(0, 1).at(0).shownBy, std::nullopt);
    const std::vector<DeliveryTask> webhook =
        store->ClaimDueDeliveries({"webhook"}, kT0 + 100s, 1, "a", kLease);
    ASSERT_EQ(webhook.size(), 1u);
    EXPECT_EQ(webhook[0].alert.id, ids[0]);
    EXPECT_EQ(webhook[0].alert.shownBy, std::nullopt);  // a webhook sent now says not shown
    EXPECT_TRUE(store->ClaimAlertsShown({ids[0]}, kShownByProgram, at).empty());
    // The notification failed: the program may show it now, and then nobody else.
    store->EndAlertShowing(ids[0], kShownByDesktopChannel, std::nullopt);
    EXPECT_EQ(store->ClaimAlertsShown({ids[0]}, kShownByProgram, at),
              std::vector<std::int64_t>{ids[0]});
    EXPECT_FALSE(store->HoldAlertForShowing(ids[0], kShownByDesktopChannel));

    // Shown: marked as the desktop channel's, for good.
    EXPECT_TRUE(store->HoldAlertForShowing(ids[1], kShownByDesktopChannel));
    store->EndAlertShowing(ids[1], kShownByDesktopChannel, at);
    EXPECT_EQ(store->ReadAlerts(ids[0], 1).at(0).shownBy, kShownByDesktopChannel);
    EXPECT_TRUE(store->ClaimAlertsShown({ids[1]}, kShownByProgram, at).empty());
    EXPECT_FALSE(store->HoldAlertForShowing(ids[1], kShownByDesktopChannel));

    // Held during an attempt whose process died: kept while the delivery's lease lasts.
    ASSERT_EQ(store->ClaimDueDeliveries({"desktop"}, kT0 + 100s, 10, "a", kLease).size(), 3u);
    EXPECT_TRUE(store->HoldAlertForShowing(ids[2], kShownByDesktopChannel));
    store->RegisterChannels(Registration("b", {"desktop"}, kT0 + 100s + kLease - 1s));
    EXPECT_TRUE(store->ClaimAlertsShown({ids[2]}, kShownByProgram, at).empty());
    store->RegisterChannels(Registration("b", {"desktop"}, kT0 + 100s + kLease));
    EXPECT_EQ(store->ClaimAlertsShown({ids[2]}, kShownByProgram, at),
              std::vector<std::int64_t>{ids[2]});
}

// The webhook moves to another port and back: each alert is queued for the channels set up at
// its time, a channel gone for good has its pending deliveries given up, and one that comes back
// gets only what is raised from then on.
TEST_P(StoreSuite, AnAlertIsQueuedOnlyForTheChannelsSetUpAtItsTime) {
    auto store = Open();
    const auto pending = [&store](const std::string& channel, EpochSeconds now) {
        std::vector<std::int64_t> ids;
        for (const DeliveryTask& task :
             store->ClaimDueDeliveries({channel}, now, 10, "peek", std::chrono::seconds(1))) {
            ids.push_back(task.alert.id);
        }
        return ids;
    };
    EXPECT_EQ(store->RegisterChannels(Registration("a", {"hook :1"}, kT0)), 0);
    RaiseAlerts(*store, Key(Shop::Jd, "1"), 1, kT0);
    store->EndChannelRegistrations("a", kT0 + 10s);
    // Moved: the old channel collects nothing more; its pending delivery waits a while, as for a
    // restart.
    EXPECT_EQ(store->RegisterChannels(Registration("b", {"hook :2"}, kT0 + 20s)), 0);
    RaiseAlerts(*store, Key(Shop::Jd, "2"), 1, kT0 + 20s);
    const std::vector<AlertNotice> alerts = store->ReadAlerts(0, 10);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(store->CountDeliveries().pending, 2);
    EXPECT_EQ(pending("hook :1", kT0 + 30s), std::vector<std::int64_t>{alerts[0].id});
    EXPECT_EQ(pending("hook :2", kT0 + 30s), std::vector<std::int64_t>{alerts[1].id});

    // Gone for the whole while: removed, its delivery given up.
    EXPECT_EQ(store->RegisterChannels(Registration("b", {"hook :2"}, kT0 + 10s + 599s)), 0);
    EXPECT_EQ(store->RegisterChannels(Registration("b", {"hook :2"}, kT0 + 10s + 600s)), 1);
    DeliveryCounts counts = store->CountDeliveries();
    EXPECT_EQ(counts.pending, 1);
    EXPECT_EQ(counts.givenUp, 1);

    // Back on the first port, and the second one left: only the alert raised now goes there.
    store->EndChannelRegistrations("b", kT0 + 690s);
    store->RegisterChannels(Registration("c", {"hook :1"}, kT0 + 700s));
    RaiseAlerts(*store, Key(Shop::Jd, "3"), 1, kT0 + 700s);
    const std::int64_t latest = store->ReadAlerts(alerts[1].id, 10).at(0).id;
    EXPECT_EQ(pending("hook :1", kT0 + 800s), std::vector<std::int64_t>{latest});
    EXPECT_EQ(pending("hook :2", kT0 + 800s), std::vector<std::int64_t>{alerts[1].id});

    // A registration not renewed (its process was killed) lapses by itself.
    RaiseAlerts(*store, Key(Shop::Jd, "4"), 1, kT0 + 700s + 600s);
    EXPECT_EQ(store->CountDeliveries().pending, 2);
}

// The start of the only instance a store can have: what an earlier, killed process registered and
// leased ends at once. Started without a session bus, it gives up the desktop's pending deliveries
// and lets go of the alert that process held for showing.
TEST_P(StoreSuite, TakingOverEndsWhatAnEarlierProcessLeft) {
    auto store = Open();
    store->RegisterChannels(Registration("old", {"desktop", "webhook"}, kT0));
    RaiseAlerts(*store, kPhone, 1, kT0);
    ASSERT_EQ(store->ClaimDueDeliveries({"desktop", "webhook"}, kT0 + 5s, 10, "old", kLease).size(),
              2u);
    const std::int64_t id = store->ReadAlerts(0, 1).at(0).id;
    ASSERT_TRUE(store->HoldAlertForShowing(id, kShownByDesktopChannel));
    // Beside another instance, the lease stands.
    EXPECT_TRUE(store->ClaimDueDeliveries({"webhook"}, kT0 + 6s, 10, "new", kLease).empty());

    EXPECT_EQ(store->RegisterChannels(Registration("new", {"webhook"}, kT0 + 6s, true)), 1);
    EXPECT_EQ(store->ClaimAlertsShown({id}, kShownByProgram, EpochMillis(kT0)),
              std::vector<std::int64_t>{id});
    EXPECT_EQ(store->ClaimDueDeliveries({"webhook"}, kT0 + 7s, 10, "new", kLease).size(), 1u);
    RaiseAlerts(*store, Key(Shop::Jd, "2"), 1, kT0 + 10s);
    const DeliveryCounts counts = store->CountDeliveries();
    EXPECT_EQ(counts.pending, 2);  // both on the webhook
    EXPECT_EQ(counts.givenUp, 1);
}

}  // namespace
}  // namespace prixolo::service
