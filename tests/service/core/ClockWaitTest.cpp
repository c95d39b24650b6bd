// Waits on the system clock end at their time or as soon as their signal is raised, also when it
// is raised while they sleep.

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "service/core/Clock.h"
#include "service/core/StopSignal.h"

namespace prixolo::service {
namespace {

using namespace std::chrono_literals;

// Long enough that a wait which misses its signal cannot end before the check gives up on it.
constexpr auto kFarAway = std::chrono::hours(1);
constexpr auto kCheckBound = 30s;

TEST(ClockWait, ARaisedSignalEndsASleepingWaitAndWaitsStartedAfterIt) {
    SystemClock clock;
    StopSignal stop;
    std::promise<void> started;
    auto waiting = std::async(std::launch::async, [&] {
        started.set_value();
        clock.WaitUntil(clock.Now() + kFarAway, stop);
    });
    started.get_future().wait();
    std::this_thread::sleep_for(20ms);  // most likely asleep by now; either way it must end
    stop.Raise();
    ASSERT_EQ(waiting.wait_for(kCheckBound), std::future_status::ready);

    auto later =
        std::async(std::launch::async, [&] { clock.WaitUntil(clock.Now() + kFarAway, stop); });
    ASSERT_EQ(later.wait_for(kCheckBound), std::future_status::ready);
}

TEST(ClockWait, AWaitWithoutItsSignalEndsAtItsTime) {
    SystemClock clock;
    StopSignal stop;
    const EpochMillis until = clock.Now() + 50ms;
    clock.WaitUntil(until, stop);
    EXPECT_GE(clock.Now(), until);

    stop.Raise();
    stop.Lower();
    EXPECT_FALSE(stop.WaitUntil(std::chrono::system_clock::now() + 10ms)) << "lowered again";
}

}  // namespace
}  // namespace prixolo::service
