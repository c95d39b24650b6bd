#include "service/store/postgres/PgAdvisoryLock.h"

#include <thread>

#include "service/store/postgres/PgConnection.h"
#include "service/store/postgres/PgError.h"

namespace prixolo::service {

PgAdvisoryLock::PgAdvisoryLock(PgConnection& connection, std::int64_t key,
                               std::chrono::milliseconds wait)
    : connection_(connection), key_(key) {
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds kRetryPause{20};
    const Clock::time_point deadline = Clock::now() + wait;
    // Polling keeps the wait bounded by our clock rather than by server settings.
    while (!connection_.Exec("SELECT pg_try_advisory_lock($1)", {key_}).Bool(0, 0)) {
        if (Clock::now() >= deadline) {
            throw PgError("等待咨询锁 " + std::to_string(key_) + " 超过 " +
                          std::to_string(wait.count()) + " 毫秒");
        }
        std::this_thread::sleep_for(kRetryPause);
    }
}

PgAdvisoryLock::~PgAdvisoryLock() {
    if (!connection_.IsOpen()) {
        return;  // the server released it with the session
    }
    try {
        connection_.Exec("SELECT pg_advisory_unlock($1)", {key_});
    } catch (const PgError&) {
        // The lock goes with the session at the latest.
    }
}

}  // namespace prixolo::service
