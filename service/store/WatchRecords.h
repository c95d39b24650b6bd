#pragma once

// What the store keeps for the watch list: the watches, the alerts their items raise and the
// delivery of each alert on each notification channel. Times are whole seconds since 1970 UTC;
// amounts are integer fen.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/core/ItemKey.h"
#include "service/core/Time.h"
#include "service/store/ItemRecords.h"
#include "service/watch/AlertNotice.h"
#include "service/watch/AlertRules.h"

namespace prixolo::service {

// One watch as the user set it up. There is at most one watch per item.
struct StoredWatch {
    ItemKey key;
    WatchSettings settings;
    EpochSeconds watchedAt{};
    std::optional<std::int64_t> priceWhenWatchedFen;  // none: not known when watched
};

enum class WatchPut { Created, Updated };

// A watch with its item as read together: the watch list's rows.
struct WatchedItem {
    StoredWatch watch;
    ItemRecord record;
    ItemStatus status;
};

// A delivery that is due: the alert and how its earlier attempts on this channel went.
struct DeliveryTask {
    AlertNotice alert;
    std::string channel;  // the channel's stable name (NotifyChannel::Identity())
    int failedAttempts = 0;
    std::optional<EpochSeconds> firstAttemptAt;
    std::optional<EpochSeconds> lastAttemptAt;
};

// How one attempt ended: delivered, failed and tried again at `retryAt`, or failed and given up
// (no retryAt).
struct DeliveryAttempt {
    EpochSeconds at{};
    bool delivered = false;
    std::string error;
    std::optional<EpochSeconds> retryAt;
};

// The channels one instance delivers on, registered at its start and renewed while it runs.
struct ChannelRegistration {
    std::string instance;               // unique per process
    std::vector<std::string> channels;  // stable names (NotifyChannel::Identity())
    EpochSeconds now{};
    EpochSeconds until{};  // the registration lapses then unless renewed
    // A channel no running instance has had registered for this long counts as removed.
    std::chrono::seconds removedAfter{0};
    // The start of the only instance the store can have (a SQLite file under the serving
    // process's lock): what earlier processes registered or leased is over at once.
    bool takeOver = false;
};

// Who may show an alert on the user's desktop, as AlertNotice::shownBy names them.
constexpr const char* kShownByDesktopChannel = "desktop";
constexpr const char* kShownByProgram = "program";

struct DeliveryCounts {
    std::int64_t pending = 0;  // not yet delivered, still to be tried
    std::int64_t delivered = 0;
    std::int64_t givenUp = 0;
};

}  // namespace prixolo::service
