#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

#include "service/answer/FirstLookWaits.h"
#include "service/store/SqliteStore.h"
#include "tests/service/ScratchDir.h"
#include "tests/service/ServiceFixture.h"
#include "tests/service/http/ClientSocket.h"

namespace prixolo::service {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Far longer than any of these waits should take; a wait still open then is a fault.
constexpr seconds kBound(10);

ItemKey Jd(const std::string& id) { return ItemKey{ItemRef{Shop::Jd, id, ""}}; }

class FirstLookWaitsTest : public ::testing::Test {
  protected:
    FirstLookWaitsTest() : store_(scratch_.File("prices.sqlite"), CompiledHostSettings()) {}

    // Starts a wait that enrols the item and tells `ended` when it is done.
    std::future<void> Wait(const ItemKey& key, milliseconds timeout,
                           const std::function<void()>& alsoOnEnrol = {}) {
        auto ended = std::make_shared<std::promise<void>>();
        std::future<void> future = ended->get_future();
        waits_.Start(
            key, timeout,
            [&] {
                store_.Enrol(key, SecondsSinceEpoch(1797328800));
                if (alsoOnEnrol) alsoOnEnrol();
            },
            [ended] { ended->set_value(); });
        return future;
    }

    ScratchDir scratch_;
    SqliteStore store_;
    FirstLookWaits waits_{store_};
};

TEST_F(FirstLookWaitsTest, EndsWhenTheItemsLookIsRecorded) {
    std::future<void> ended = Wait(Jd("1"), milliseconds(60000));
    EXPECT_EQ(ended.wait_for(milliseconds(150)), std::future_status::timeout);
    waits_.ItemRecorded(Jd("2"));  // another item's look ends nothing
    EXPECT_EQ(ended.wait_for(milliseconds(150)), std::future_status::timeout);
    waits_.ItemRecorded(Jd("1"));
    EXPECT_EQ(ended.wait_for(kBound), std::future_status::ready);
}

TEST_F(FirstLookWaitsTest, ALookThatEndsRightAfterTheEnrolmentIsNotMissed) {
    std::future<void> ended =
        Wait(Jd("1"), milliseconds(60000), [this] { waits_.ItemRecorded(Jd("1")); });
    EXPECT_EQ(ended.wait_for(kBound), std::future_status::ready);
}

TEST_F(FirstLookWaitsTest, ALookByAnotherInstanceEndsTheWaitThroughTheStore) {
    std::future<void> ended = Wait(Jd("1"), milliseconds(60000));
    const std::vector<ClaimedItem> claimed =
        store_.ClaimDue(SecondsSinceEpoch(1797328800), 1, "other", seconds(600), EpochSeconds{});
    ASSERT_EQ(claimed.size(), 1u);
    Observation seen;
    seen.priceFen = 1000;
    store_.RecordObservation(claimed[0].itemId, seen, SecondsSinceEpoch(1797328801),
                             SecondsSinceEpoch(1797350000));
    EXPECT_EQ(ended.wait_for(kBound), std::future_status::ready);
}

// Lookups of items no collector ever takes (--collectors 0, or a shop that never answers) end at
// their time-out and leave nothing behind.
TEST_F(FirstLookWaitsTest, WaitsEndAtTheirTimeOutAndNoneStayOpen) {
    std::vector<std::future<void>> ended;
    for (int i = 0; i < 50; ++i) ended.push_back(Wait(Jd(std::to_string(i)), milliseconds(20)));
    for (std::future<void>& wait : ended)
        EXPECT_EQ(wait.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(waits_.Open(), 0u);
}

TEST_F(FirstLookWaitsTest, AFailedEnrolmentOpensNoWait) {
    std::atomic<bool> called{false};
    EXPECT_THROW(waits_.Start(
                     Jd("1"), milliseconds(60000), [] { throw StoreError("disk full"); },
                     [&called] { called = true; }),
                 StoreError);
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (waits_.Open() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(5));
    }
    EXPECT_EQ(waits_.Open(), 0u);
    EXPECT_FALSE(called);
}

// A request sent and left waiting for its answer.
class OpenRequest {
  public:
    OpenRequest(int port, const std::string& target) : socket_(port) {
        if (socket_.Fd() < 0) throw std::runtime_error("cannot connect to the service");
        if (!socket_.Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) {
            throw std::runtime_error("cannot send to the service");
        }
    }

  private:
    ClientSocket socket_;
};

std::string LookupTarget(const std::string& id) {
    return "/ext/productLinkSearch?group=items,prices&link=http://item.jd.com/" + id +
           ".html&_=1797357600839";
}

// Milliseconds from sending `target` until the whole answer arrived.
long AnswerMs(int port, const std::string& target, std::string& answer) {
    const auto start = std::chrono::steady_clock::now();
    answer = HttpGet(port, target);
    return static_cast<long>(
        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start).count());
}

class FirstLookupTest : public ServiceFixture {};

// More first lookups than the service has answer threads, of items no collector takes: health,
// metrics and a known item still answer at once.
TEST_F(FirstLookupTest, WaitingFirstLookupsHoldUpNoOtherRequest) {
    StartService();
    const std::string known = LookupTarget(testing::fake_items::kJd);
    ASSERT_NE(BodyOf(HttpGet(service_->Port(), known)), "{}");

    StartService({"--collectors", "0", "--first-wait", "5000"});
    std::vector<std::unique_ptr<OpenRequest>> waiting;
    for (int i = 0; i < 24; ++i) {
        waiting.push_back(std::make_unique<OpenRequest>(
            service_->Port(), LookupTarget("40000000000" + std::to_string(i))));
    }
    std::this_thread::sleep_for(milliseconds(300));  // the first lookups are waiting by now
    for (const std::string& target : {std::string("/health"), std::string("/metrics"), known}) {
        std::string answer;
        const long ms = AnswerMs(service_->Port(), target, answer);
        // Held up, it would wait out the first lookups' 5 s; well under that is at once, also
        // on a loaded machine.
        EXPECT_LT(ms, 2500) << target;
        EXPECT_NE(answer.find("HTTP/1.1 200 OK"), std::string::npos) << target << "\n" << answer;
    }
}

}  // namespace
}  // namespace prixolo::service
