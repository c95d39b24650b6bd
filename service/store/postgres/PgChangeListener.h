#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "service/store/postgres/PgConnection.h"

namespace prixolo::service {

// The channel on which the schema's triggers announce a committed change to an item's record
// (title, picture, price, points; not the asked-for mark or the collector's bookkeeping), with
// the schema's name as the payload.
inline constexpr const char* kRecordChangesChannel = "prixolo_records";

// Counts the record changes PostgreSQL announces for this store's schema, whoever commits them,
// on a connection and a thread of its own, started by the first Count(). While it is not
// listening (not yet, or its connection was lost and is being reopened) Count() gives nothing;
// each time it starts listening the count moves, since changes may have gone unheard meanwhile.
// A connection quiet for `check` gets a round trip, bounded by the limits: one left unanswered
// counts as lost.
class PgChangeListener {
  public:
    PgChangeListener(std::string uri, PgLimits limits, std::chrono::milliseconds check);
    ~PgChangeListener();
    PgChangeListener(const PgChangeListener&) = delete;
    PgChangeListener& operator=(const PgChangeListener&) = delete;

    std::optional<std::uint64_t> Count();

  private:
    void Run();
    // Listens until the connection is lost or goes silent, or the listener stops.
    void Listen(PgConnection& connection);
    // False when the listener stops during the wait.
    bool WaitBeforeRetrying();

    const std::string uri_;
    const PgLimits limits_;
    const std::chrono::milliseconds check_;
    std::atomic<std::uint64_t> count_{0};
    std::atomic<bool> listening_{false};
    std::once_flag started_;
    // Signalled when the listener stops: wakes the thread out of any wait.
    int stopEvent_ = -1;
    std::thread thread_;
};

}  // namespace prixolo::service
