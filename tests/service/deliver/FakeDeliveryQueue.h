#pragma once

// The delivery queue in memory, as the real stores keep it: one delivery per alert and registered
// channel, due at the alert's time, leased while claimed; holds on showing read as not shown.
// Every attempt is kept for the tests to read. Registrations are kept for good (when they lapse
// and what that removes is the real stores' business, held by the store suite).

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "service/core/StoreError.h"
#include "service/store/DeliveryQueue.h"

namespace prixolo::service::testing {

struct Delivery {
    AlertNotice alert;
    std::vector<DeliveryAttempt> attempts;
    EpochSeconds dueAt{};
    bool delivered = false;
    bool givenUp = false;
    std::string leasedBy;
    EpochSeconds leasedUntil{};
};

class FakeDeliveryQueue : public DeliveryQueue {
  public:
    // Queues the alert for every channel registered so far.
    void AddAlert(const AlertNotice& alert);
    // The next `count` claims throw a StoreError.
    void FailClaims(int count);
    // Runs inside every claim, after its moment was taken: time passing while the store works.
    void DuringClaims(std::function<void()> hook);
    Delivery Read(std::int64_t alertId, const std::string& channel) const;
    // Who showed the alert on the desktop, as ClaimAlertsShown or EndAlertShowing marked it; ""
    // for nobody (also while it is only held).
    std::string ShownBy(std::int64_t alertId) const;

    std::vector<std::int64_t> ClaimAlertsShown(const std::vector<std::int64_t>& ids,
                                               const std::string& by, EpochMillis at) override;

    bool HoldAlertForShowing(std::int64_t alertId, const std::string& by) override;
    void EndAlertShowing(std::int64_t alertId, const std::string& by,
                         std::optional<EpochMillis> shownAt) override;
    // Only the channels' names count here.
    std::int64_t RegisterChannels(const ChannelRegistration& registration) override;
    void EndChannelRegistrations(const std::string&, EpochSeconds) override {}
    void AddChannels(const std::vector<std::string>& channels);
    std::vector<DeliveryTask> ClaimDueDeliveries(const std::vector<std::string>& channels,
                                                 EpochSeconds now, int limit,
                                                 const std::string& instance,
                                                 std::chrono::seconds lease) override;
    void RecordDeliveryAttempt(std::int64_t alertId, const std::string& channel,
                               const DeliveryAttempt& attempt) override;
    DeliveryCounts CountDeliveries() override;

  private:
    mutable std::mutex mutex_;
    std::set<std::string> channels_;
    std::map<std::pair<std::int64_t, std::string>, Delivery> deliveries_;
    struct Showing {
        std::string by;
        bool shown = false;  // false: only held
    };
    std::map<std::int64_t, Showing> showing_;
    int failingClaims_ = 0;
    std::function<void()> duringClaims_;
};

}  // namespace prixolo::service::testing
