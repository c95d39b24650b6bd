#include "service/store/postgres/PgChangeListener.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "service/store/postgres/PgError.h"

namespace prixolo::service {
namespace {

constexpr std::chrono::milliseconds kRetryWait(1000);
// The listener's statements (LISTEN, a round trip) are trivial: an answer that takes longer than
// this, and as long again, means the server, or the way to it, is gone. It also bounds how long
// stopping the listener may wait for a round trip in flight.
constexpr std::chrono::milliseconds kMostForTrivialStatements(2000);

PgLimits ForTrivialStatements(PgLimits limits) {
    if (limits.statement.count() <= 0 || limits.statement > kMostForTrivialStatements)
        limits.statement = kMostForTrivialStatements;
    limits.answerGrace = std::min(limits.answerGrace, kMostForTrivialStatements);
    return limits;
}

}  // namespace

PgChangeListener::PgChangeListener(std::string uri, PgLimits limits,
                                   std::chrono::milliseconds check)
    : uri_(std::move(uri)),
      limits_(ForTrivialStatements(limits)),
      check_(std::max(check, std::chrono::milliseconds(1))),
      stopEvent_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PgChangeListener::~PgChangeListener() {
    if (stopEvent_ < 0) return;  // no thread was started
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(stopEvent_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    close(stopEvent_);
}

std::optional<std::uint64_t> PgChangeListener::Count() {
    if (stopEvent_ < 0) return std::nullopt;  // without a way to stop it, no thread
    std::call_once(started_, [this] { thread_ = std::thread([this] { Run(); }); });
    if (!listening_.load()) return std::nullopt;
    return count_.load();
}

void PgChangeListener::Run() {
    do {
        try {
            PgConnection connection(uri_, limits_);
            Listen(connection);
        } catch (const PgError&) {
            // Unreachable or lost: lookups fall back to their entries' lifetime meanwhile.
        }
        listening_ = false;
    } while (WaitBeforeRetrying());
}

void PgChangeListener::Listen(PgConnection& connection) {
    const std::string schema = connection.Exec("SELECT current_schema()").Text(0, 0);
    connection.Exec(std::string("LISTEN ") + kRecordChangesChannel);
    ++count_;
    listening_ = true;
    for (;;) {
        // First what libpq may already hold (it reads notifications along with results).
        for (const std::string& payload : connection.TakeNotifications(kRecordChangesChannel)) {
            if (payload == schema) ++count_;
        }
        pollfd waits[] = {{connection.Socket(), POLLIN, 0}, {stopEvent_, POLLIN, 0}};
        const int ready = poll(waits, 2, static_cast<int>(check_.count()));
        if (ready < 0 && errno != EINTR) return;
        if (waits[1].revents != 0) return;
        // Quiet for a while: a server that went away closes nothing over a dead path, so a
        // round trip proves that it still hears this connection (it throws when unanswered).
        if (ready == 0) connection.Exec("SELECT 1");
    }
}

bool PgChangeListener::WaitBeforeRetrying() {
    pollfd stop{stopEvent_, POLLIN, 0};
    return poll(&stop, 1, static_cast<int>(kRetryWait.count())) == 0 || stop.revents == 0;
}

}  // namespace prixolo::service
