#pragma once

// Where alerts go. Each channel delivers one alert per call, one call at a time, bounded in time;
// the caller keeps the delivery record and retries by DeliveryRetry.

#include <atomic>
#include <chrono>
#include <string>

#include "service/watch/AlertNotice.h"

namespace prixolo::service {

// No single attempt may take longer: a slow or dead receiver must not hold the queue.
constexpr std::chrono::seconds kDeliveryAttemptLimit{10};

struct DeliveryOutcome {
    bool delivered = false;
    std::string error;  // why not, for the log and the status; empty when delivered
    // Failed for good: the receiver refused it in a way that no retry mends.
    bool permanent = false;
    // Delivered, but not everywhere it should have gone (a refused mail recipient): for the log.
    std::string warning;

    static DeliveryOutcome Delivered(std::string warning = {}) {
        return {true, {}, false, std::move(warning)};
    }
    static DeliveryOutcome Failed(std::string why) { return {false, std::move(why), false, {}}; }
    static DeliveryOutcome Refused(std::string why) { return {false, std::move(why), true, {}}; }
};

class NotifyChannel {
  public:
    virtual ~NotifyChannel() = default;
    // "webhook https://ntfy.example (ntfy)": what kind of channel and where; never a secret.
    virtual std::string Describe() const = 0;
    // What tells this channel from every other: everything that decides where a message goes,
    // so two ntfy topics on one server are two channels, and a changed path is a new one. The
    // store keeps each channel's deliveries under it and the log names the channel by it; never a
    // secret. Describe() unless that says it all.
    virtual std::string Identity() const { return Describe(); }
    virtual DeliveryOutcome Deliver(const AlertNotice& alert) = 0;
    // True for a channel that shows alerts on the user's own desktop, where the desktop program
    // shows them too: such a channel shows only the alerts it claims first.
    virtual bool ShowsOnUsersDesktop() const { return false; }
    // From now on an attempt ends early once `stop` is set, so a stopping service does not wait
    // out a slow receiver. The flag outlives the channel.
    virtual void CancelWhen(const std::atomic<bool>& stop) { (void)stop; }
};

}  // namespace prixolo::service
