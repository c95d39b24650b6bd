// Alerts from the real service to receivers on 127.0.0.1: a watched item's price falls below its
// target, one alert is written and each channel gets it once, also across a restart; a dead
// receiver is tried again and given up (on a faster delivery clock); on a private session bus, a
// notification that fails leaves the alert to the program, and one never answered holds no stop.

#include <chrono>
#include <functional>
#include <thread>

#include "tests/service/AlertReceiver.h"
#include "tests/service/ServiceFixture.h"
#include "tests/service/WatchApiCalls.h"
#include "tests/service/WindowsSkips.h"
#ifndef _WIN32
#include "tests/support/SessionBus.h"
#endif
#include "tests/support/TestSockets.h"

namespace prixolo::service {
namespace {

using namespace std::chrono_literals;

const std::string kJdLink = std::string("http://item.jd.com/") + testing::fake_items::kJd + ".html";

// Waits, up to `bound`, for `done`.
bool Eventually(const std::function<bool()>& done, std::chrono::seconds bound = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

class AlertDeliveryEndToEndTest : public ServiceFixture {
  protected:
    long JdLooks() { return CollectionCount("jd", "ok"); }
    void WaitForMoreLooks(long more) {
        const long since = JdLooks();
        ASSERT_TRUE(Eventually([&] { return JdLooks() >= since + more; }))
            << "the collector did not look at the item in time";
    }
    // Watches the JD item with a target under its price (4999.00), looked at once.
    void WatchBelowItsPrice() {
        ASSERT_EQ(PutWatchWithTarget(service_->Port(), kJdLink, "4600.00"), 201);
        WaitForMoreLooks(1);
        ASSERT_EQ(CountAlerts(service_->Port(), "below_target"), 0);
    }
};

TEST_F(AlertDeliveryEndToEndTest, OneAlertReachesEachChannelOnceAlsoAfterARestart) {
    testing::AlertReceiver json;
    testing::AlertReceiver ntfy;
    const std::vector<std::string> arguments = {
        "--interval", "1",
        "--notify",   "webhook url=" + json.Url("/hook"),
        "--notify",   "webhook url=" + ntfy.Url("/prices") + " format=ntfy"};
    StartService(arguments);
    WatchBelowItsPrice();

    shop_.SetJdPrice(459900);
    ASSERT_TRUE(Eventually([&] { return json.Posts().size() == 1 && ntfy.Posts().size() == 1; }));
    EXPECT_EQ(CountAlerts(service_->Port(), "below_target"), 1);
    const testing::ReceivedPost posted = json.Posts()[0];
    EXPECT_EQ(posted.path, "/hook");
    EXPECT_NE(posted.body.find(R"("kind":"below_target")"), std::string::npos) << posted.body;
    EXPECT_NE(posted.body.find(R"("new_price":"4599.00")"), std::string::npos) << posted.body;
    const testing::ReceivedPost published = ntfy.Posts()[0];
    EXPECT_EQ(published.path, "/prices");
    EXPECT_FALSE(published.title.empty());
    EXPECT_NE(published.click.find(testing::fake_items::kJd), std::string::npos) << published.click;
    EXPECT_FALSE(published.tags.empty());

    // Further looks at the same low price raise nothing new, and a restart sends nothing again.
    WaitForMoreLooks(2);
    StartService(arguments);
    WaitForMoreLooks(2);
    EXPECT_EQ(CountAlerts(service_->Port(), "below_target"), 1);
    EXPECT_EQ(json.Posts().size(), 1U);
    EXPECT_EQ(ntfy.Posts().size(), 1U);
    EXPECT_EQ(DeliveriesIn(service_->Port(), "delivered"), 2);
    EXPECT_EQ(DeliveriesIn(service_->Port(), "pending"), 0);
}

TEST_F(AlertDeliveryEndToEndTest, ADeadReceiverIsTriedAgainThenGivenUp) {
    // A day of retries passes in about twelve seconds.
    StartService({"--interval", "1", "--delivery-clock-speed", "7200", "--notify",
                  "webhook url=http://127.0.0.1:" + std::to_string(ClosedPort()) + "/hook"});
    WatchBelowItsPrice();
    shop_.SetJdPrice(459900);
    ASSERT_TRUE(Eventually([&] { return DeliveriesIn(service_->Port(), "pending") == 1; }));
    EXPECT_TRUE(Eventually([&] { return DeliveriesIn(service_->Port(), "given_up") == 1; }, 60s));
    EXPECT_EQ(DeliveriesIn(service_->Port(), "pending"), 0);
    EXPECT_EQ(CountAlerts(service_->Port(), "below_target"), 1);
}

// The service's own desktop channel beside a webhook, the program closed: a notification service
// that refuses leaves the alert unshown, for the webhook and for the program, which can still
// claim it; with one that never answers, SIGTERM ends the service without waiting the attempt out.
TEST_F(AlertDeliveryEndToEndTest, TheDesktopChannelClaimsOnlyWhatItShowedAndHoldsNoStop) {
#ifdef _WIN32
    GTEST_SKIP() << kNoDesktopChannel;
#else
    if (!prixolo::testing::PrivateSessionBus::Available())
        GTEST_SKIP() << "dbus-daemon is not installed";
    const prixolo::testing::PrivateSessionBus bus;
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string savedAddress = saved ? saved : "";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
    testing::AlertReceiver json;
    {
        const prixolo::testing::FakeNotificationService refusing(
            bus.Address(), prixolo::testing::FakeNotificationService::Manner::Refuses);
        StartService({"--interval", "1", "--notify", "desktop", "--notify",
                      "webhook url=" + json.Url("/hook")});
        WatchBelowItsPrice();
        shop_.SetJdPrice(459900);
        ASSERT_TRUE(
            Eventually([&] { return !refusing.Asked().empty() && json.Posts().size() == 1; }));
        EXPECT_NE(json.Posts()[0].body.find(R"("shown":false)"), std::string::npos)
            << json.Posts()[0].body;
        EXPECT_EQ(CountShownAlerts(service_->Port()), 0);
        EXPECT_NE(ClaimShown(service_->Port(), "[1]").find("1"), std::string::npos);
        EXPECT_EQ(CountShownAlerts(service_->Port()), 1);
    }
    {
        const prixolo::testing::FakeNotificationService silent(
            bus.Address(), prixolo::testing::FakeNotificationService::Manner::NeverAnswers);
        StartService({"--interval", "1", "--notify", "desktop"});
        ASSERT_EQ(
            PutWatchWithTarget(
                service_->Port(),
                std::string("http://item.jd.com/") + testing::fake_items::kJd + ".html", "4500.00"),
            200);
        shop_.SetJdPrice(449900);
        ASSERT_TRUE(Eventually([&] { return !silent.Asked().empty(); }));
        // SIGTERM, then SIGKILL after 10 s: the desktop attempt (10 s) is cut, not waited out.
        EXPECT_EQ(service_->Stop(), 0);
    }
    if (saved) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress.c_str(), 1);
    } else {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
#endif
}

}  // namespace
}  // namespace prixolo::service
