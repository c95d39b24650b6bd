// Lookups keep records in memory while the store's change count stands still, so on PostgreSQL
// every commit that changes a record must be announced to every instance, and the commits that
// happen on most lookups and checks (marking an item asked for, leases, check times) must not be.

#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "service/store/postgres/PgChangeListener.h"
#include "tests/service/postgres/FreezingProxy.h"
#include "tests/service/postgres/PgStoreFixture.h"

namespace prixolo::service {
namespace {

using namespace std::chrono_literals;
using testing::JdKey;
using testing::PgStoreFixture;

constexpr EpochSeconds kNow = SecondsSinceEpoch(1'700'000'000);
constexpr auto kBound = 10s;

class PgChangeAnnouncementsTest : public PgStoreFixture {
  protected:
    void SetUp() override {
        PgStoreFixture::SetUp();
        if (IsSkipped()) return;
        store_ = OpenInstance();
        store_->Enrol(JdKey("1"), kNow);
        itemId_ = store_->ClaimDue(kNow, 1, "here", 60s, EpochSeconds{}).at(0).itemId;
        store_->RecordObservation(itemId_, Observation{"t", 100, "", Availability::InStock}, kNow,
                                  kNow + 3600s);
    }

    // How many record changes of this schema `work` announced: notifications are delivered in
    // commit order, so all of them have arrived once a marker sent after `work` has.
    int AnnouncementsOf(const std::function<void(PgStore&)>& work) {
        PgConnection listener = Connect();
        listener.Exec(std::string("LISTEN ") + kRecordChangesChannel);
        work(*store_);
        Connect().Exec("SELECT pg_notify($1, 'marker')", {kRecordChangesChannel});
        int announced = 0;
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const std::string& payload : listener.TakeNotifications(kRecordChangesChannel)) {
                if (payload == "marker") return announced;
                if (payload == schema_->Name()) ++announced;
            }
            pollfd wait{listener.Socket(), POLLIN, 0};
            poll(&wait, 1, 100);
        }
        ADD_FAILURE() << "the marker never arrived";
        return -1;
    }

    std::unique_ptr<PgStore> store_;
    std::int64_t itemId_ = 0;
};

TEST_F(PgChangeAnnouncementsTest, CommitsThatChangeARecordAreAnnouncedAndOthersAreNot) {
    struct Case {
        const char* work;
        std::function<void(PgStore&)> run;
        bool announced;
    };
    const ItemKey key = JdKey("1");
    const Case cases[] = {
        {"enrolling a new item", [](PgStore& s) { s.Enrol(JdKey("2"), kNow); }, false},
        {"marking a known item asked for", [&](PgStore& s) { s.Enrol(key, kNow + 7200s); }, false},
        {"reading a record", [&](PgStore& s) { s.ReadRecord(key); }, false},
        {"claiming due items",
         [](PgStore& s) { s.ClaimDue(kNow + 99999s, 5, "here", 60s, EpochSeconds{}); }, false},
        {"postponing a check", [&](PgStore& s) { s.Postpone(itemId_, kNow + 9000s); }, false},
        {"recording a failed look",
         [&](PgStore& s) {
             s.RecordFailure(itemId_, CollectOutcome::NetworkError, "time-out", kNow + 1s,
                             kNow + 3600s);
         },
         false},
        {"recording an unchanged price",
         [&](PgStore& s) {
             s.RecordObservation(itemId_, Observation{"t", 100, "", Availability::InStock},
                                 kNow + 2s, kNow + 3600s);
         },
         false},
        {"recording a new price",
         [&](PgStore& s) {
             s.RecordObservation(itemId_, Observation{"t", 90, "", Availability::InStock},
                                 kNow + 3s, kNow + 3600s);
         },
         true},
        {"recording a new title and picture",
         [&](PgStore& s) { s.RecordLooks(itemId_, "new title", "https://img.example/n.jpg"); },
         true},
        {"importing a point",
         [&](PgStore& s) {
             s.ImportPoint(key, PricePoint{kNow - 86400s, 120}, kNow);
         },
         true},
        {"untracking the item", [&](PgStore& s) { s.Untrack(key); }, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.work);
        const int announced = AnnouncementsOf(test.run);
        if (test.announced) {
            EXPECT_GE(announced, 1);
        } else {
            EXPECT_EQ(announced, 0);
        }
    }
}

// Waits until `count` gives something other than `before`, or the bound passes.
std::optional<std::uint64_t> CountOtherThan(PgStore& store, std::optional<std::uint64_t> before) {
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    std::optional<std::uint64_t> now = store.ChangeCount();
    while (now == before && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        now = store.ChangeCount();
    }
    return now;
}

TEST_F(PgChangeAnnouncementsTest,
       TheCountMovesWithAnotherInstancesChangesAndAfterItsConnectionIsLost) {
    // Its own name, so that only this store's listener is cut off below.
    const std::string name = schema_->Name();
    PgStore watcher(schema_->Uri() + "&application_name=" + name, CompiledHostSettings());
    const std::optional<std::uint64_t> first = CountOtherThan(watcher, std::nullopt);
    ASSERT_TRUE(first) << "never started listening";

    store_->RecordLooks(itemId_, "another title", "");
    const std::optional<std::uint64_t> second = CountOtherThan(watcher, first);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first);

    Connect().Exec(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
        " WHERE application_name = $1 AND query LIKE 'LISTEN%'",
        {name});
    // Changes may go unheard while it is away: it must not go on giving the old count.
    const std::optional<std::uint64_t> afterLoss = CountOtherThan(watcher, second);
    EXPECT_NE(afterLoss, second);
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    std::optional<std::uint64_t> again = watcher.ChangeCount();
    while ((!again || again == second) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        again = watcher.ChangeCount();
    }
    ASSERT_TRUE(again) << "never listened again";
    EXPECT_NE(*again, *second);

    store_->RecordLooks(itemId_, "a third title", "");
    const std::optional<std::uint64_t> third = CountOtherThan(watcher, again);
    ASSERT_TRUE(third);
    EXPECT_NE(*third, *again);
}

// The path to the server dies without a word (no error, nothing closed): the listener's round
// trip finds it out, and it listens again on a new connection.
TEST_F(PgChangeAnnouncementsTest, AListenerCutOffWithoutAWordListensAgain) {
    PgConnection direct = Connect();
    const std::unique_ptr<testing::FreezingProxy> proxy = testing::ProxyInFrontOf(direct);
    if (!proxy) GTEST_SKIP() << "the test server is not reached over TCP";
    PgStoreOptions options;
    options.limits = PgLimits{2s, 1000ms, 500ms};
    options.changeListenerCheck = 100ms;
    PgStore watcher(testing::UriThrough(schema_->Uri(), *proxy), CompiledHostSettings(), options);
    const std::optional<std::uint64_t> first = CountOtherThan(watcher, std::nullopt);
    ASSERT_TRUE(first) << "never started listening";

    proxy->FreezeOpenConnections();
    store_->RecordLooks(itemId_, "a title the cut-off listener cannot hear", "");
    // Listening again, the count moves: the change above may have gone unheard.
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    std::optional<std::uint64_t> again = watcher.ChangeCount();
    while ((!again || again == first) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        again = watcher.ChangeCount();
    }
    ASSERT_TRUE(again && again != first) << "went on giving the count from before the cut";

    store_->RecordLooks(itemId_, "a title heard again", "");
    const std::optional<std::uint64_t> heard = CountOtherThan(watcher, again);
    ASSERT_TRUE(heard);
    EXPECT_NE(*heard, *again);
}

}  // namespace
}  // namespace prixolo::service
