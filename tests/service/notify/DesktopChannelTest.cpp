// The desktop channel on private session buses of the tests' own: a shown notification, the
// failures of a notification service that refuses, never answers or never starts, each within
// the attempt's bound, and a stop that cuts an attempt short.

#include "service/notify/DesktopChannel.h"

#include <atomic>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "service/notify/AlertMessage.h"
#include "tests/service/ScratchDir.h"
#include "tests/support/SessionBus.h"

namespace prixolo::service {
namespace {

using namespace std::chrono_literals;
using testing::FakeNotificationService;
using testing::PrivateSessionBus;

AlertNotice Alert() {
    AlertNotice alert;
    alert.title = "小米 Redmi K70 手机";
    alert.link = "https://item.jd.com/100012345678.html";
    alert.kind = AlertKind::BackInStock;
    alert.newPriceFen = 179900;
    return alert;
}

// The channel finds the bus through the environment, as the service does.
class DesktopChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_ = address;
    }
    void TearDown() override {
        if (saved_) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_->c_str(), 1);
        } else {
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
    }
    void UseBus(const std::string& address) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    // Skips the test where no private bus can be had.
    std::unique_ptr<PrivateSessionBus> Bus(
        PrivateSessionBus::Notifications notifications = PrivateSessionBus::Notifications::None) {
        if (!PrivateSessionBus::Available()) return nullptr;
        auto bus = std::make_unique<PrivateSessionBus>(notifications);
        UseBus(bus->Address());
        return bus;
    }

  private:
    std::optional<std::string> saved_;
};

// A service started outside any desktop session: each delivery fails with the reason, and the
// channel can still be torn down.
TEST_F(DesktopChannelTest, WithoutASessionBusFailsCleanly) {
    ScratchDir scratch;
    UseBus("unix:path=" + scratch.File("no-bus"));
    ::unsetenv("DISPLAY");
    DesktopChannel channel;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DeliveryOutcome outcome = channel.Deliver(Alert());
        EXPECT_FALSE(outcome.delivered);
        EXPECT_EQ(outcome.error.rfind("没有桌面会话: ", 0), 0u) << outcome.error;
    }
    EXPECT_EQ(channel.Describe(), "desktop");
}

TEST_F(DesktopChannelTest, ShowsTheAlertWithAClickToItsPage) {
    const auto bus = Bus();
    if (!bus) GTEST_SKIP() << "dbus-daemon is not installed";
    const FakeNotificationService service(bus->Address(), FakeNotificationService::Manner::Shows);
    DesktopChannel channel;
    for (int attempt = 0; attempt < 2; ++attempt) {  // the second on the same connection
        const DeliveryOutcome outcome = channel.Deliver(Alert());
        EXPECT_TRUE(outcome.delivered) << outcome.error;
    }
    const auto asked = service.Asked();
    ASSERT_EQ(asked.size(), 2u);
    const AlertMessage message = ComposeAlertMessage(Alert());
    EXPECT_EQ(asked[0].summary, message.title);
    EXPECT_EQ(asked[0].body, message.body);
    EXPECT_EQ(asked[0].actions, (std::vector<std::string>{"default", "打开商品页"}));
}

// Whatever the notification service does wrong, the attempt fails within its bound (300 ms where
// nothing answers; the bus would wait a minute for a service to start, and for ever for an
// answer). A refusal is an answer, so its bound is long enough for a loaded machine to give it.
TEST_F(DesktopChannelTest, AServiceThatRefusesNeverAnswersOrNeverStartsFailsWithinTheBound) {
    if (!PrivateSessionBus::Available()) GTEST_SKIP() << "dbus-daemon is not installed";
    struct Case {
        const char* what;
        PrivateSessionBus::Notifications bus;
        std::optional<FakeNotificationService::Manner> service;
        std::chrono::milliseconds bound;
        const char* says;
    };
    const Case cases[] = {
        {"refuses", PrivateSessionBus::Notifications::None,
         FakeNotificationService::Manner::Refuses, 10s, "refused by the test"},
        {"never answers", PrivateSessionBus::Notifications::None,
         FakeNotificationService::Manner::NeverAnswers, 300ms, "在 300 毫秒内没有回答"},
        {"never starts", PrivateSessionBus::Notifications::NeverStarts, std::nullopt, 300ms,
         "在 300 毫秒内没有回答"},
    };
    for (const Case& c : cases) {
        const auto bus = Bus(c.bus);
        std::optional<FakeNotificationService> service;
        if (c.service) service.emplace(bus->Address(), *c.service);
        DesktopChannel channel(c.bound);
        auto attempt = std::async(std::launch::async, [&] { return channel.Deliver(Alert()); });
        ASSERT_EQ(attempt.wait_for(20s), std::future_status::ready) << c.what << ": hangs";
        const DeliveryOutcome outcome = attempt.get();
        EXPECT_FALSE(outcome.delivered) << c.what;
        EXPECT_NE(outcome.error.find(c.says), std::string::npos) << c.what << ": " << outcome.error;
    }
}

// A stop ends an attempt that would otherwise wait its whole (here very long) bound.
TEST_F(DesktopChannelTest, AStopCutsAnAttemptShort) {
    if (!PrivateSessionBus::Available()) GTEST_SKIP() << "dbus-daemon is not installed";
    for (const auto notifications :
         {PrivateSessionBus::Notifications::None, PrivateSessionBus::Notifications::NeverStarts}) {
        const auto bus = Bus(notifications);
        std::optional<FakeNotificationService> silent;
        if (notifications == PrivateSessionBus::Notifications::None) {
            silent.emplace(bus->Address(), FakeNotificationService::Manner::NeverAnswers);
        }
        std::atomic<bool> stop{false};
        DesktopChannel channel(std::chrono::hours(1));
        channel.CancelWhen(stop);
        auto attempt = std::async(std::launch::async, [&] { return channel.Deliver(Alert()); });
        EXPECT_EQ(attempt.wait_for(200ms), std::future_status::timeout);  // in flight
        stop = true;
        ASSERT_EQ(attempt.wait_for(20s), std::future_status::ready) << "the stop did not end it";
        const DeliveryOutcome outcome = attempt.get();
        EXPECT_FALSE(outcome.delivered);
        EXPECT_EQ(outcome.error, "因停止而中断");
    }
}

}  // namespace
}  // namespace prixolo::service
