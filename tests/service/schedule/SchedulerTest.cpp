#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "service/schedule/Scheduler.h"
#include "service/store/SqliteStore.h"
#include "tests/service/ScratchDir.h"

namespace prixolo::service {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

const EpochMillis kStart = MillisSinceEpoch(1797328800000);

// Answers every request with 200 and remembers when each arrived.
class RecordingNetwork : public PageFetcher {
  public:
    explicit RecordingNetwork(const Clock& clock) : clock_(clock) {}
    FetchedPage Fetch(const std::string& url, const std::vector<std::string>&) override {
        requests.emplace_back(url, clock_.Now());
        FetchedPage page;
        page.status = 200;
        return page;
    }
    std::vector<std::pair<std::string, EpochMillis>> requests;

  private:
    const Clock& clock_;
};

// Fetches "http://<shop host>/<id>" and then "http://api.<shop host>/<id>", and reports the next
// scripted outcome (Ok when the script is empty).
class ScriptedCollector : public ItemCollector {
  public:
    CollectResult Collect(const ItemRef& item, PageFetcher& fetcher) override {
        const std::string host = item.shop == Shop::Jd ? "jd.test" : "dangdang.test";
        CollectResult result;
        result.host = host;
        for (const std::string& url :
             {"http://" + host + "/" + item.id, "http://api." + host + "/" + item.id}) {
            if (fetcher.Fetch(url, {host}).status == 0) {
                result.outcome = CollectOutcome::NetworkError;
                return result;
            }
        }
        result.outcome = CollectOutcome::Ok;
        if (!script.empty()) {
            result.outcome = script.front();
            script.pop_front();
        }
        result.observation.title = "Item " + item.id;
        result.observation.priceFen = 1000;
        result.unknownCharsets = unknownCharsets;
        return result;
    }
    milliseconds MinGap(const std::string&) const override { return milliseconds(5000); }

    std::deque<CollectOutcome> script;
    int unknownCharsets = 0;
};

ItemKey Jd(const std::string& id) {
    ItemKey key;
    key.ref = ItemRef{Shop::Jd, id, ""};
    return key;
}

class SchedulerTest : public ::testing::Test {
  protected:
    SchedulerTest()
        : store_(scratch_.File("prices.sqlite"), CompiledHostSettings()),
          clock_(kStart),
          network_(clock_),
          scheduler_(store_, collector_, network_, clock_, ScheduleSettings{}, metrics_, 42) {}

    EpochSeconds Now() const { return ToSeconds(clock_.Now()); }
    EpochSeconds NextCheck(const ItemKey& key) {
        for (const ItemStatus& status : store_.List()) {
            if (status.key.Text() == key.Text()) return status.nextCheckAt;
        }
        ADD_FAILURE() << key.Text() << " not listed";
        return EpochSeconds{};
    }
    // Moves the clock to the item's next check and runs what is due then.
    void RunAtNextCheck(const ItemKey& key) {
        clock_.Set(EpochMillis(NextCheck(key)));
        scheduler_.RunDue(100);
    }

    ScratchDir scratch_;
    SqliteStore store_;
    ManualClock clock_;
    RecordingNetwork network_;
    ScriptedCollector collector_;
    Metrics metrics_;
    Scheduler scheduler_;
};

TEST_F(SchedulerTest, RequestsToOneHostKeepTheRulesGap) {
    for (const char* id : {"1", "2", "3"}) store_.Enrol(Jd(id), Now());
    EXPECT_EQ(scheduler_.RunDue(100), 3);
    std::map<std::string, std::vector<EpochMillis>> byHost;
    for (const auto& [url, at] : network_.requests) {
        byHost[url.substr(0, url.find('/', 7))].push_back(at);
    }
    ASSERT_EQ(byHost.size(), 2u);
    for (const auto& [host, times] : byHost) {
        ASSERT_EQ(times.size(), 3u) << host;
        for (std::size_t i = 1; i < times.size(); ++i) {
            EXPECT_GE(times[i] - times[i - 1], milliseconds(5000)) << host;
        }
    }
    // The page and its API are different hosts: the API did not wait for the page's gap.
    EXPECT_EQ(network_.requests[1].second, network_.requests[0].second);
}

TEST_F(SchedulerTest, NextLookIsTheIntervalWithinTenPercentJitter) {
    constexpr int kItems = 40;
    for (int i = 0; i < kItems; ++i) store_.Enrol(Jd(std::to_string(i)), Now());
    scheduler_.RunDue(kItems);
    std::set<std::chrono::seconds> delays;
    for (const ItemStatus& status : store_.List()) {
        ASSERT_TRUE(status.lastCheckedAt);
        const std::chrono::seconds delay = status.nextCheckAt - *status.lastCheckedAt;
        EXPECT_GE(delay, seconds(hours(6)) * 9 / 10);
        EXPECT_LE(delay, seconds(hours(6)) * 11 / 10);
        delays.insert(delay);
    }
    EXPECT_GT(delays.size(), kItems / 2u);  // spread, not one fixed offset
}

TEST_F(SchedulerTest, NetworkErrorsBackOffDoublingUpToADay) {
    const ItemKey key = Jd("1");
    store_.Enrol(key, Now());
    const std::vector<seconds> expected = {minutes(15), minutes(30), hours(1),  hours(2), hours(4),
                                           hours(8),    hours(16),   hours(24), hours(24)};
    for (const seconds delay : expected) {
        collector_.script.push_back(CollectOutcome::NetworkError);
        const EpochSeconds before = NextCheck(key);
        RunAtNextCheck(key);
        EXPECT_EQ(NextCheck(key) - before, delay);
    }
    // A success ends the back-off.
    RunAtNextCheck(key);
    collector_.script.push_back(CollectOutcome::NetworkError);
    const EpochSeconds before = NextCheck(key);
    RunAtNextCheck(key);
    EXPECT_EQ(NextCheck(key) - before, minutes(15));
}

TEST_F(SchedulerTest, GoneItemsAreLookedAtWeekly) {
    const ItemKey key = Jd("1");
    store_.Enrol(key, Now());
    collector_.script.push_back(CollectOutcome::Gone);
    scheduler_.RunDue(10);
    EXPECT_EQ(NextCheck(key) - Now(), hours(24 * 7));
}

TEST_F(SchedulerTest, ARefusingHostCoolsDownForEveryItemOnIt) {
    const ItemKey blocked = Jd("1");
    const ItemKey neighbour = Jd("2");
    store_.Enrol(blocked, Now());
    collector_.script.push_back(CollectOutcome::Blocked);
    scheduler_.RunDue(10);
    const std::optional<EpochMillis> until = scheduler_.Gates().CoolingUntil("jd.test");
    ASSERT_TRUE(until);
    EXPECT_EQ(*until - clock_.Now(), minutes(30));

    // An item of the same host is put off without a request and without a failure.
    clock_.Advance(minutes(1));
    store_.Enrol(neighbour, Now());
    const std::size_t requestsBefore = network_.requests.size();
    scheduler_.RunDue(10);
    EXPECT_EQ(network_.requests.size(), requestsBefore);
    for (const ItemStatus& status : store_.List()) {
        if (status.key.Text() != neighbour.Text()) continue;
        EXPECT_EQ(status.failCount, 0);
        EXPECT_GE(status.nextCheckAt, ToSeconds(*until));
    }

    // Refusals in a row double the cooling up to 12 hours.
    const std::vector<minutes> steps = {minutes(60),  minutes(120), minutes(240),
                                        minutes(480), minutes(720), minutes(720)};
    for (const minutes step : steps) {
        clock_.Set(*scheduler_.Gates().CoolingUntil("jd.test") + milliseconds(1));
        collector_.script.push_back(CollectOutcome::Blocked);
        store_.Enrol(Jd("b" + std::to_string(step.count())), Now());
        scheduler_.RunDue(1);
        EXPECT_EQ(*scheduler_.Gates().CoolingUntil("jd.test") - clock_.Now(), step);
    }
}

TEST_F(SchedulerTest, ItemsNobodyAskedForIn180DaysPause) {
    const ItemKey key = Jd("1");
    store_.Enrol(key, Now());
    scheduler_.RunDue(10);
    clock_.Advance(hours(24 * 181));
    const std::size_t requestsBefore = network_.requests.size();
    EXPECT_EQ(scheduler_.RunDue(10), 0);
    EXPECT_EQ(network_.requests.size(), requestsBefore);
    store_.Enrol(key, Now());  // asked again
    EXPECT_EQ(scheduler_.RunDue(10), 1);
}

TEST_F(SchedulerTest, SixEmptyPagesInARowMarkTheShopsRuleBroken) {
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(scheduler_.RuleBroken(Shop::Jd)) << i;
        collector_.script.push_back(CollectOutcome::Empty);
        store_.Enrol(Jd(std::to_string(i)), Now());
        clock_.Advance(minutes(1));
        scheduler_.RunDue(1);
    }
    EXPECT_TRUE(scheduler_.RuleBroken(Shop::Jd));
    EXPECT_FALSE(scheduler_.RuleBroken(Shop::Dangdang));
    EXPECT_NE(metrics_.Render(0, 0).find("prixolo_shop_rule_broken{shop=\"jd\"} 1"),
              std::string::npos);
    store_.Enrol(Jd("fine"), Now());
    scheduler_.RunDue(1);
    EXPECT_FALSE(scheduler_.RuleBroken(Shop::Jd));
}

TEST_F(SchedulerTest, APageWithoutAPriceKeepsTheItemsLooksAndRecordsNoPoint) {
    const ItemKey key = Jd("7");
    store_.Enrol(key, Now());
    collector_.script.push_back(CollectOutcome::Empty);
    collector_.unknownCharsets = 1;
    scheduler_.RunDue(1);
    const std::optional<ItemRecord> record = store_.ReadRecord(key);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->title, "Item 7");
    EXPECT_TRUE(record->points.empty());
    EXPECT_EQ(record->currentPriceFen, std::nullopt);
    EXPECT_NE(metrics_.Render(0, 0).find("prixolo_unknown_charsets_total 1\n"), std::string::npos);
}

TEST_F(SchedulerTest, ListenersHearTheEndOfEveryLook) {
    struct Heard : ItemRecordedListener {
        void ItemRecorded(const ItemKey& key) override { keys.push_back(key.Text()); }
        std::vector<std::string> keys;
    } heard;
    scheduler_.AddListener(heard);
    store_.Enrol(Jd("1"), Now());
    store_.Enrol(Jd("2"), Now());
    EXPECT_TRUE(heard.keys.empty());
    scheduler_.RunDue(10);
    EXPECT_EQ(heard.keys, (std::vector<std::string>{"jd:1", "jd:2"}));
}

}  // namespace
}  // namespace prixolo::service
