// Several prixolo-service processes on one PostgreSQL database against the fake shop: every due
// item is collected once, the gap between requests to a shop host holds across the instances,
// and the items of an instance killed mid-collection are collected by the others once its
// leases end.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "service/store/postgres/PgConnection.h"
#include "service/store/postgres/PgStore.h"
#include "tests/service/ScratchDir.h"
#include "tests/service/ServiceProcess.h"
#include "tests/service/postgres/TestPostgres.h"
#include "tests/service/support/FakeShop.h"

namespace prixolo::service {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::FakeShop;
using testing::ScratchSchema;

constexpr std::chrono::milliseconds kHostGap{50};

std::string CatalogueSku(int index) {
    const std::string number = std::to_string(index);
    return testing::fake_items::kJdCataloguePrefix + std::string(8 - number.size(), '0') + number;
}

EpochSeconds NowSeconds() {
    return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
}

class MultiInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PRIXOLO_POSTGRES_URI_OR_SKIP(uri);
        schema_.emplace(uri);
        store_ = std::make_unique<PgStore>(schema_->Uri(), CompiledHostSettings());
        // The fake shop's rules with a gap long enough to tell a held gap from a broken one.
        const std::string rules = std::regex_replace(
            shop_.ShippedRulesTextPointedHere(), std::regex(R"(min_gap_ms = \d+)"),
            "min_gap_ms = " + std::to_string(kHostGap.count()));
        rulesPath_ = scratch_.File("shops.toml");
        std::ofstream(rulesPath_) << rules;
    }

    void EnrolCatalogue(int count) {
        const EpochSeconds now = NowSeconds();
        for (int index = 0; index < count; ++index) {
            store_->Enrol(ItemKey{ItemRef{Shop::Jd, CatalogueSku(index), ""}}, now);
        }
    }

    std::vector<std::string> ServeArguments(int leaseSeconds = 600) const {
        return {
            "--listen", "127.0.0.1:0", "--database", schema_->Uri(), "--rules",
            rulesPath_, "--interval",  "3600",       "--lease",      std::to_string(leaseSeconds)};
    }

    // Starts the instances side by side, as a deployment does.
    std::vector<std::unique_ptr<ServiceProcess>> StartInstances(int count, int leaseSeconds) {
        std::vector<std::future<std::unique_ptr<ServiceProcess>>> starting;
        for (int instance = 0; instance < count; ++instance) {
            starting.push_back(std::async(std::launch::async, [this, leaseSeconds] {
                return std::make_unique<ServiceProcess>(ServeArguments(leaseSeconds));
            }));
        }
        std::vector<std::unique_ptr<ServiceProcess>> instances;
        for (auto& start : starting) {
            instances.push_back(start.get());
        }
        return instances;
    }

    int CheckedItems() {
        const std::vector<ItemStatus> items = store_->List();
        return static_cast<int>(std::count_if(items.begin(), items.end(), [](const auto& item) {
            return item.lastCheckedAt.has_value();
        }));
    }

    // Waits, up to `bound`, until `count` items have been looked at.
    bool WaitForChecked(int count, std::chrono::seconds bound) {
        const auto deadline = Clock::now() + bound;
        while (Clock::now() < deadline) {
            if (CheckedItems() >= count) {
                return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // Requests per catalogue item to each of the two JD hosts.
    std::map<std::string, int> RequestsPerItem(const std::string& hostPrefix) const {
        static const std::regex sku(R"((3000\d{8}))");
        std::map<std::string, int> counts;
        for (const auto& request : shop_.Requests()) {
            std::smatch match;
            const std::string where = request.path + "?" + request.query;
            if (request.path.rfind(hostPrefix, 0) == 0 && std::regex_search(where, match, sku)) {
                ++counts[match[1]];
            }
        }
        return counts;
    }

    // Arrival times of the requests to one host, in order.
    std::vector<Clock::time_point> Arrivals(const std::string& hostPrefix) const {
        std::vector<Clock::time_point> arrivals;
        for (const auto& request : shop_.Requests()) {
            if (request.path.rfind(hostPrefix, 0) == 0) {
                arrivals.push_back(request.at);
            }
        }
        std::sort(arrivals.begin(), arrivals.end());
        return arrivals;
    }

    static long CollectionsOk(const ServiceProcess& instance) {
        const std::string metrics = BodyOf(HttpGet(instance.Port(), "/metrics"));
        const std::regex line(R"re(prixolo_collections_total\{shop="jd",outcome="ok"\} (\d+))re");
        std::smatch match;
        return std::regex_search(metrics, match, line) ? std::stol(match[1]) : 0;
    }

    FakeShop shop_;
    ScratchDir scratch_;
    std::string rulesPath_;
    std::optional<ScratchSchema> schema_;
    std::unique_ptr<PgStore> store_;
};

TEST_F(MultiInstanceTest, ThreeInstancesCollectEveryItemOnceAndKeepTheHostGapTogether) {
    constexpr int kItems = 300;
    EnrolCatalogue(kItems);
    auto instances = StartInstances(3, 600);
    ASSERT_TRUE(WaitForChecked(kItems, 120s)) << CheckedItems() << " of " << kItems << " checked";
    // Time for a second look, which must not come within the interval.
    std::this_thread::sleep_for(1s);

    long collectedByAll = 0;
    for (const auto& instance : instances) {
        const long collected = CollectionsOk(*instance);
        EXPECT_GT(collected, 0) << "an instance collected nothing";
        collectedByAll += collected;
    }
    EXPECT_EQ(collectedByAll, kItems);
    for (const std::string host : {"/item.jd.com/", "/p.3.cn/"}) {
        const std::map<std::string, int> perItem = RequestsPerItem(host);
        EXPECT_EQ(perItem.size(), static_cast<std::size_t>(kItems)) << host;
        for (const auto& [sku, requests] : perItem) {
            EXPECT_EQ(requests, 1) << host << sku;
        }
        // Request slots are at least the gap apart; an arrival may lag its slot by the
        // scheduling delay of a loaded machine, so ten gaps must span at least eight.
        const std::vector<Clock::time_point> arrivals = Arrivals(host);
        constexpr std::size_t kSpan = 10;
        for (std::size_t index = 0; index + kSpan < arrivals.size(); ++index) {
            const auto span = arrivals[index + kSpan] - arrivals[index];
            ASSERT_GE(span, kHostGap * 8)
                << host << " requests " << index << " to " << index + kSpan;
        }
    }
    for (int index = 0; index < kItems; index += 37) {
        const auto record = store_->ReadRecord(ItemKey{ItemRef{Shop::Jd, CatalogueSku(index), ""}});
        ASSERT_TRUE(record);
        ASSERT_EQ(record->points.size(), 1u);
        EXPECT_EQ(record->points[0].priceFen, 499900);
    }
}

TEST_F(MultiInstanceTest, KilledInstanceItemsAreCollectedByTheOthersOnceItsLeasesEnd) {
    constexpr int kItems = 90;
    constexpr int kLeaseSeconds = 4;
    EnrolCatalogue(kItems);
    auto instances = StartInstances(3, kLeaseSeconds);
    ASSERT_TRUE(WaitForChecked(15, 60s));

    ServiceProcess& victim = *instances[0];
    const std::string owner = "%:" + std::to_string(victim.Pid());
    victim.Kill();
    // What the dead instance held at its death, and what was committed by then.
    PgConnection connection(schema_->Uri());
    const PgResult held = connection.Exec(
        "SELECT id, lease_until FROM item WHERE lease_owner LIKE $1 AND lease_until > $2",
        {owner, NowSeconds()});
    std::map<std::int64_t, EpochSeconds> leaseEnds;
    for (int row = 0; row < held.Rows(); ++row) {
        leaseEnds[held.Int64(row, 0)] = held.Moment(row, 1);
    }
    ASSERT_FALSE(leaseEnds.empty()) << "the instance held no item when it was killed";
    std::set<std::int64_t> committed;
    for (const ItemStatus& item : store_->List()) {
        if (item.lastCheckedAt) {
            committed.insert(item.itemId);
        }
    }

    ASSERT_TRUE(WaitForChecked(kItems, 120s)) << CheckedItems() << " of " << kItems << " checked";
    for (const ItemStatus& item : store_->List()) {
        const auto leased = leaseEnds.find(item.itemId);
        if (leased != leaseEnds.end()) {
            ASSERT_TRUE(item.lastCheckedAt);
            EXPECT_GE(*item.lastCheckedAt, leased->second)
                << "item " << item.itemId << " was taken over before its lease ended";
        }
        const auto record = store_->ReadRecord(item.key);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->points.size(), 1u) << "item " << item.itemId;
        committed.erase(item.itemId);
    }
    EXPECT_TRUE(committed.empty()) << committed.size() << " committed items vanished";
    // A page fetched by the dead instance may be fetched once more by the one taking over.
    for (const auto& [sku, requests] : RequestsPerItem("/item.jd.com/")) {
        EXPECT_LE(requests, 2) << sku;
    }
}

TEST_F(MultiInstanceTest, FirstLookupWaitsForTheLookOfWhicheverInstanceCollects) {
    // The asked instance collects nothing; its first wait outlasts the client's 30-second
    // bound, so only noticing the other instance's look in the store can answer in time.
    auto arguments = ServeArguments();
    arguments.insert(arguments.end(), {"--collectors", "0", "--first-wait", "45000"});
    ServiceProcess asked(arguments);
    ServiceProcess collector(ServeArguments());

    const std::string sku = CatalogueSku(777);
    const std::string target =
        "/ext/productLinkSearch?group=items,prices&link=http://item.jd.com/" + sku +
        ".html&_=1700000000839";
    const std::string answer = BodyOf(HttpGet(asked.Port(), target));
    EXPECT_NE(answer.find("\"Prices\":[["), std::string::npos) << answer;
    EXPECT_EQ(CollectionsOk(asked), 0);
    EXPECT_EQ(CollectionsOk(collector), 1);
}

TEST_F(MultiInstanceTest, TwoInstancesStartingTogetherOnAnEmptyDatabaseCreateTheSchemaOnce) {
    ScratchSchema empty(*testing::TestPostgresUri());
    std::vector<std::future<std::unique_ptr<ServiceProcess>>> starting;
    for (int instance = 0; instance < 2; ++instance) {
        starting.push_back(std::async(std::launch::async, [&] {
            return std::make_unique<ServiceProcess>(std::vector<std::string>{
                "--listen", "127.0.0.1:0", "--database", empty.Uri(), "--rules", rulesPath_});
        }));
    }
    std::vector<std::unique_ptr<ServiceProcess>> instances;
    for (auto& start : starting) {
        ASSERT_NO_THROW(instances.push_back(start.get()));
    }
    for (const auto& instance : instances) {
        EXPECT_NE(HttpGet(instance->Port(), "/health").find(" 200 "), std::string::npos);
    }
    const PgResult versions =
        PgConnection(empty.Uri())
            .Exec("SELECT count(*), count(DISTINCT version) FROM schema_migration");
    EXPECT_EQ(versions.Int64(0, 0), versions.Int64(0, 1));
}

}  // namespace
}  // namespace prixolo::service
